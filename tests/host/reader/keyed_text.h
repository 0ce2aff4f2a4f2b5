// SPDX-License-Identifier: GPL-3.0-or-later
// Hell signals for the reader's tests: text keyed in a learnt font (or the station's own
// glyph table) as a tone with raised-cosine edges, at any speed error, then white noise
// at an SNR in 2500 Hz or slow flat fading, from fixed seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvak::reader::test {

struct Keying {
  std::string_view font = "hell";  // a learnt font; "table": the station's glyph table
  double rate = 8000;
  double tone_hz = 1000;
  double half_dots_per_second = 245;
  double ppm = 0;            // the sender runs this much fast
  double edge_ms = 2;        // raised-cosine rise and fall
  bool edges_inside = true;  // inside the half-dots (fldigi); else centred on their boundaries
  double amplitude = 0.5;
  double lead_seconds = 1;  // silence before and after
  // FSK Hell: the keyed half-dots on tone - shift/2, the others on tone + shift/2, at one
  // level all through (the phase runs on); 0: the tone keyed on and off.
  double shift_hz = 0;
};

// The keying of `text` as half-dots (true: keyed): fldigi's layout, a blank column before
// and after each glyph and five for a space; the station's table, each glyph with its
// own blank columns and two more after it.
std::vector<bool> key_half_dots(const std::string& text, const Keying& keying);

// The tone keyed by `half_dots`.
std::vector<float> tone_of(const std::vector<bool>& half_dots, const Keying& keying);

std::vector<float> key_text(const std::string& text, const Keying& keying);

// White noise making the signal's mean power over its keyed stretch `snr_db` above the
// noise in 2500 Hz.
void add_noise(std::vector<float>& audio, const Keying& keying, double snr_db, uint64_t seed);

// Flat fading: the signal's amplitude follows the magnitude of a sum of slow complex
// sinusoids (Doppler up to `spread_hz`), mean power 1.
void add_fading(std::vector<float>& audio, const Keying& keying, double spread_hz, uint64_t seed);

}  // namespace torvak::reader::test
