// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/band/sim_radio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/common/hell_rates.h"
#include "platform/lpt_wiring.h"

namespace torvak {

namespace {

// A remote's half-dots since its start are (cycles x kAirHalfDotDenominator x (1e6 + its
// error in ppm)) / (kAirHalfDotNumerator x 1e6), exact in 128 bits for any run length.
__extension__ typedef __int128 Wide;
constexpr int64_t kMillion = 1000000;

// Noise is drawn afresh for every bucket of this many cycles (about 0.2 ms).
constexpr int64_t kNoiseBucketCycles = 256;

uint64_t mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

Wide half_dot_rate(const HellSignal& signal) {  // half-dots per cycle, times the scale below
  return static_cast<Wide>(kAirHalfDotDenominator) * (kMillion + signal.speed_error_ppm);
}
constexpr Wide kRateScale = static_cast<Wide>(kAirHalfDotNumerator) * kMillion;

void append_symbols(std::vector<bool>& half_dots, const char* digits) {
  for (const char* d = digits; *d >= '0' && *d <= '3'; ++d) {
    const int value = *d - '0';
    half_dots.push_back((value & 2) != 0);  // first half in time: the lower half-dot
    half_dots.push_back((value & 1) != 0);
  }
}

}  // namespace

SimRadio::SimRadio(uint64_t seed) : seed_(seed) { build_glyph_table(font_); }

double SimRadio::value_at(const std::vector<Setting>& settings, int64_t cycles) {
  for (auto it = settings.rbegin(); it != settings.rend(); ++it) {
    if (it->from <= cycles) return it->value;
  }
  return 0.0;
}

void SimRadio::data_written(int64_t cycles, uint8_t value) {
  own_carrier_ = lpt_wiring::carrier_keyed(value);
  pins_.data_written(cycles, value, [this](int64_t at) { return strength(at); });
}

uint8_t SimRadio::status(int64_t cycles) {
  return pins_.status(cycles, [this](int64_t at) { return strength(at); });
}

void SimRadio::set_level(int64_t cycles, double level) { level_.push_back({cycles, level}); }
void SimRadio::set_noise(int64_t cycles, double level) { noise_.push_back({cycles, level}); }
void SimRadio::set_own(int64_t cycles, double level) { own_.push_back({cycles, level}); }

double SimRadio::remote_strength(const Remote& remote, int64_t cycles) {
  const Wide index =
      static_cast<Wide>(cycles - remote.start) * half_dot_rate(remote.signal) / kRateScale;
  if (!remote.half_dots[static_cast<size_t>(index)]) return 0.0;
  const HellSignal& signal = remote.signal;
  if (signal.fade_depth == 0.0 || signal.fade_period_cycles <= 0) return signal.level;
  const double turns =
      static_cast<double>(cycles - remote.start) / static_cast<double>(signal.fade_period_cycles);
  const double fade = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * turns + signal.fade_phase));
  return signal.level * (1.0 - signal.fade_depth * fade);
}

int64_t SimRadio::send_hell(int64_t cycles, const HellSignal& signal, std::string_view text) {
  Remote remote{cycles, cycles, signal, {}};
  for (const char c : text) {
    uint8_t code = static_cast<uint8_t>(c);
    // The operator's editor upper-cases letters; the font has no lower case.
    if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
    const char* glyph = font_.slot[code];
    if (glyph[0] == '\0') {
      append_symbols(remote.half_dots, font_.slot[0]);  // no glyph: one idle column
      continue;
    }
    append_symbols(remote.half_dots, glyph);
    append_symbols(remote.half_dots, font_.slot[1]);  // the character gap
  }
  // The first cycle whose half-dot index is past the text.
  const Wide count = static_cast<Wide>(remote.half_dots.size());
  const Wide rate = half_dot_rate(signal);
  remote.end = cycles + static_cast<int64_t>((count * kRateScale + rate - 1) / rate);
  const int64_t end = remote.end;
  // Calls that have ended are heard no more: a band on for hours keeps only those on air.
  std::erase_if(remotes_, [cycles](const Remote& old) { return old.end <= cycles; });
  remotes_.push_back(std::move(remote));
  return end;
}

double SimRadio::strength(int64_t cycles) const {
  double sum = value_at(level_, cycles);
  for (const Remote& remote : remotes_) {
    if (cycles >= remote.start && cycles < remote.end) sum += remote_strength(remote, cycles);
  }
  if (own_carrier_) sum += value_at(own_, cycles);
  const double noise = value_at(noise_, cycles);
  if (noise != 0.0) {
    const uint64_t bucket = static_cast<uint64_t>(cycles / kNoiseBucketCycles);
    const uint64_t h = mix(seed_ ^ mix(bucket));
    const double unit = static_cast<double>(h >> 11) * 0x1.0p-53;  // [0, 1)
    sum += noise * (2.0 * unit - 1.0);
  }
  return std::clamp(sum, 0.0, 1.0);
}

}  // namespace torvak
