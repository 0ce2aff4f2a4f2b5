// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/hell_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/tick_timer.h"
#include "platform/timer_clock.h"

namespace torvak {

namespace {

// Speeds and shifts as fldigi sends its modes of these names (measured from its
// transmissions: Slow Hell keys at an eighth of Feld-Hell's speed; both FSK modes at
// Feld-Hell's). Hell X9 needs its tone at least 1103 Hz up to fit the passband; Hell X5
// and X9 run at resolution 1, which keeps the tick at 0.82 and 0.45 ms (a converter's
// measurement, up to 0.31 ms, still fits each tick) and counter 0's divisor within
// 231 ppm of their speed.
constexpr std::array kModes{
    HellMode{"feld", "Feld-Hell", kFeldHalfDotsPerSecond, 0, 1000, 0},
    HellMode{"slow", "Slow Hell", kFeldHalfDotsPerSecond / 8, 0, 1000, 0},
    HellMode{"x5", "Hell X5", kFeldHalfDotsPerSecond * 5, 0, 1000, 1},
    HellMode{"x9", "Hell X9", kFeldHalfDotsPerSecond * 9, 0, 1500, 1},
    HellMode{"fsk245", "FSK-Hell 245", kFeldHalfDotsPerSecond, 122.5, 1000, 0},
    HellMode{"fsk105", "FSK-Hell 105", kFeldHalfDotsPerSecond, 55, 1000, 0},
};

// Counter 0's divisor as the program computes it from symbolrate_ms.
int32_t program_divisor(double symbolrate_ms, int16_t resolution) {
  const float tick_ms = static_cast<float>(symbolrate_ms) / static_cast<float>(2 * resolution);
  const TickDivisor divisor = tick_divisor(tick_ms);
  return divisor.high * 256 + divisor.low;
}

// The longest tick the settings allow (ms): its divisor, 65505, still fits 16 bits.
constexpr double kLongestTickMs = 54.9;

// The smallest symbolrate_ms (to a nanosecond) whose divisor is at least `divisor`.
double first_giving(int32_t divisor, int16_t resolution) {
  double lo = 0, hi = kLongestTickMs * 2 * resolution;
  while (hi - lo > 1e-9) {
    const double mid = (lo + hi) / 2;
    (program_divisor(mid, resolution) >= divisor ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

std::span<const HellMode> hell_modes() { return kModes; }

const HellMode* find_hell_mode(std::string_view name) {
  const auto found = std::find_if(kModes.begin(), kModes.end(),
                                  [name](const HellMode& mode) { return mode.name == name; });
  return found == kModes.end() ? nullptr : &*found;
}

const HellMode& feld_hell_mode() { return kModes[0]; }

float symbolrate_ms_for(double half_dots_per_second, int16_t resolution) {
  const auto divisor = static_cast<int32_t>(
      std::max(1L, std::lround(kTimerInputHz / (half_dots_per_second * resolution))));
  const double from = first_giving(divisor, resolution);
  const double to = first_giving(divisor + 1, resolution);
  const double middle = (from + to) / 2;
  // The fewest decimals that keep the value in the middle half of the range.
  for (double scale = 1000; scale < 1e9; scale *= 10) {
    const double value = std::round(middle * scale) / scale;
    if (std::abs(value - middle) <= (to - from) / 4) return static_cast<float>(value);
  }
  return static_cast<float>(middle);
}

int64_t station_half_dot_cycles(uint32_t divisor, int16_t resolution) {
  if (divisor >= 65535) return 0;
  return static_cast<int64_t>(divisor) * resolution;
}

}  // namespace torvak
