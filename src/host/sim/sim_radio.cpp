#include "host/sim/sim_radio.h"

#include <algorithm>
#include <cmath>

#include "platform/timer_clock.h"

namespace torvak {

namespace {

// A remote Feld-Hell station: 8.163 ms a symbol, two half-dots each. Times in cycles
// are kept exact as (cycles x 2000000) / (8163 x kTimerInputHz) half-dots.
constexpr int64_t kHalfDotNumerator = 2000000;
constexpr int64_t kHalfDotDenominator = 8163 * kTimerInputHz;

// Noise is drawn afresh for every bucket of this many cycles (about 0.2 ms).
constexpr int64_t kNoiseBucketCycles = 256;

uint64_t mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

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
  own_carrier_ = (value & 0x02) != 0 && (value & 0x01) == 0;
  pins_.data_written(cycles, value, [this](int64_t at) { return strength(at); });
}

uint8_t SimRadio::status(int64_t cycles) {
  return pins_.status(cycles, [this](int64_t at) { return strength(at); });
}

void SimRadio::set_level(int64_t cycles, double level) { level_.push_back({cycles, level}); }
void SimRadio::set_noise(int64_t cycles, double level) { noise_.push_back({cycles, level}); }
void SimRadio::set_own(int64_t cycles, double level) { own_.push_back({cycles, level}); }

void SimRadio::send_hell(int64_t cycles, double level, std::string_view text) {
  Remote remote{cycles, level, {}};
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
  remotes_.push_back(std::move(remote));
}

double SimRadio::strength(int64_t cycles) const {
  double sum = value_at(level_, cycles);
  for (const Remote& remote : remotes_) {
    if (cycles < remote.start) continue;
    const int64_t index = (cycles - remote.start) * kHalfDotNumerator / kHalfDotDenominator;
    if (index < static_cast<int64_t>(remote.half_dots.size()) &&
        remote.half_dots[static_cast<size_t>(index)]) {
      sum += remote.level;
    }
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
