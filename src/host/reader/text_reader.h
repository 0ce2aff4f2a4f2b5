// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the text of one signal from its envelope: its transmissions, and for each the
// half-dot grid (speed and phase), the rows' place in the column, the font, and the
// glyphs, read twice: the second time with the noise, the signal's level as it fades
// and the shape of its keyed half-dots measured on the glyphs read the first time.
#pragma once

#include <complex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/reader/soft_columns.h"
#include "host/reader/transmissions.h"

namespace torvak::reader {

struct ReaderSettings {
  double half_dots_per_second = 245;
  SoftKind kind = SoftKind::kEnvelope;
  double ppm_range = 3000;  // how far the sender's speed may be off
  std::string_view font;    // a learnt font's name; empty: whichever fits best
  bool two_tones = false;   // FSK Hell: the envelope is the keyed tone's less the unkeyed's
};

struct ReadLine {
  double start_seconds = 0;  // from the envelope's start
  double end_seconds = 0;
  std::string text;
  std::string_view font;
  double slant_ppm = 0;  // the sender's speed against nominal, + when faster
};

// One line for each transmission with text. `baseband`, when given, holds the complex
// values whose magnitudes `envelope` holds (one tone keyed on and off): the last
// reading is then coherent.
std::vector<ReadLine> read_envelope(std::span<const float> envelope, double values_per_second,
                                    const ReaderSettings& settings,
                                    std::span<const std::complex<float>> baseband = {});

// What `envelope` reads off the air, for finding its transmissions.
Quiet quiet_of(std::span<const float> envelope, const ReaderSettings& settings);

// The whole of `envelope` read on one grid, in one font; a line for each stretch of
// glyphs between pauses of two seconds or more.
std::vector<ReadLine> read_transmission(std::span<const float> envelope, double values_per_second,
                                        const ReaderSettings& settings,
                                        std::span<const std::complex<float>> baseband = {});

}  // namespace torvak::reader
