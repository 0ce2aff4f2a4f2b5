// SPDX-License-Identifier: GPL-3.0-or-later
// Sound for the audio tests: Feld-Hell keying of a text at any speed, rendered as a
// keyed tone at any rate, with what a band adds (an interferer, noise, fading), and
// sound files written and resampled; and an audio detector read the way the station
// reads it, tick by tick.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/audio_detector.h"
#include "host/audio/keyed_tone.h"
#include "platform/timer_clock.h"

namespace torvak::test {

// The station's tick and half-dot at its default settings (divisor 2434, two ticks a
// half-dot).
inline constexpr int64_t kTickCycles = 2434;
inline constexpr double kStationHalfDotSeconds = 2.0 * kTickCycles / kTimerInputHz;

inline int64_t cycles_of(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * kTimerInputHz));
}

// The half-dots of `text` as a Feld-Hell station keys them with the station's font
// (each glyph, then the two-column gap): true where the carrier is on.
std::vector<bool> hell_half_dots(const std::string& text);
// Those half-dots as changes of the carrier: half-dot n from start_s + n x half_dot_s.
std::vector<ToneChange> edges_of(const std::vector<bool>& half_dots, double start_s,
                                 double half_dot_s);

// `seconds` of a tone keyed by `edges` at `rate`, peak `amplitude` (1 = full scale),
// with edges of `edge_ms`; with `shift_hz`, two tones that far apart around `tone_hz`
// (the lower one keyed), sounding while the changes have the transmitter on the air.
std::vector<float> keyed_tone(const std::vector<ToneChange>& edges, int rate, double seconds,
                              double tone_hz = 1000, double amplitude = 0.5, double edge_ms = 4,
                              double shift_hz = 0);
// Seeded white noise of RMS `rms` added to `sound`.
void add_noise(std::vector<float>& sound, double rms, uint32_t seed = 1);
// The RMS of white noise (0 to half of `rate`) that puts `sound`, a transmission
// sounding from `from_s` to `to_s` s, at `snr_db`: its mean power then against the
// noise's in 2500 Hz (as amateurs quote a signal-to-noise ratio).
double noise_rms_for(const std::vector<float>& sound, int rate, double from_s, double to_s,
                     double snr_db);

// A Watterson (CCIR) channel: two paths, the second `delay_ms` later, each with a
// Rayleigh-fading gain of half the power whose Doppler spectrum is Gaussian, `spread_hz`
// wide (twice its standard deviation), seeded. `sound` is a tone of `tone_hz` (each
// path's quadrature taken a quarter of its period apart); CCIR moderate is 1 ms and
// 0.5 Hz, poor 2 ms and 1 Hz.
std::vector<float> watterson(const std::vector<float>& sound, int rate, double tone_hz,
                             double delay_ms, double spread_hz, uint32_t seed);

// `sound`, a tone of `tone_hz` and its keying, moved up by `offset_hz` plus
// `drift_hz_per_s` x the time (its quadrature taken a quarter of a period on).
std::vector<float> frequency_shifted(const std::vector<float>& sound, int rate, double tone_hz,
                                     double offset_hz, double drift_hz_per_s = 0);

// Adds `other` sample by sample (the shorter length).
void mix_into(std::vector<float>& sound, const std::vector<float>& other);

void write_sound(const std::filesystem::path& path, const std::vector<float>& sound, int rate);
std::vector<float> read_sound(const std::filesystem::path& path, int& rate);
// `sound` from one rate to another through the detector's resampler (soxr).
std::vector<float> resample(const std::vector<float>& sound, double from_rate, double to_rate);

// An audio detector on a sound file, read as the station reads it: the first status
// read at cycle 0 (so the file starts at AudioDetector::kFileStartCycles), then one read
// a tick, with the audio path laid out ahead as a headless run does.
class DetectorReader {
 public:
  DetectorReader(const std::filesystem::path& file, const DetectorSettings& settings = {});
  // The on/off detector's reading (bit 5 low: signal) once a tick for `seconds` from
  // `from_s` (seconds of the file), in the middle of each tick: a reading exactly on an
  // edge would be a toss-up.
  std::vector<bool> on_off(double from_s, double seconds);
  // The strength at `file_s` seconds of the file (reads in between must move forward).
  float strength(double file_s);
  AudioDetector& detector() { return *detector_; }
  // The slant meter learns the station's tick from `pc`'s counter 0.
  void watch_ticks(const Pc& pc) { detector_->watch_ticks(pc); }

 private:
  void advance_to(int64_t cycles);
  std::unique_ptr<AudioDetector> detector_;
  int64_t laid_out_ = 0;
};

// The picture as the pulse-width converter reads it at the station's default ad_offset
// (100 + 300 x strength timer counts, less 110, 0 to 255), twice a half-dot of
// `half_dot_s` from `from_s` s of the file for `count` readings.
std::vector<uint8_t> converter_picture(DetectorReader& reader, double from_s, double half_dot_s,
                                       size_t count);
// How alike two pictures are: the correlation (Pearson's) of `got` with `reference`,
// the best over shifts of up to `max_shift` readings.
double picture_similarity(const std::vector<uint8_t>& got, const std::vector<uint8_t>& reference,
                          int max_shift = 2);

// The share of `got` that equals `expected` shifted by `shift` (got[i] against
// expected[i + shift]), over the indexes both have.
double agreement(const std::vector<bool>& got, const std::vector<bool>& expected, int shift);
// The shift in [centre - range, centre + range] with the best agreement.
int best_shift(const std::vector<bool>& got, const std::vector<bool>& expected, int centre,
               int range);

// Half-dots laid on the station's tick grid, two ticks each: what an upright
// reception reads tick by tick.
std::vector<bool> on_ticks(const std::vector<bool>& half_dots);

}  // namespace torvak::test
