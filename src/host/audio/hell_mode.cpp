// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/hell_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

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

}  // namespace

std::span<const HellMode> hell_modes() { return kModes; }

const HellMode* find_hell_mode(std::string_view name) {
  const auto found = std::find_if(kModes.begin(), kModes.end(),
                                  [name](const HellMode& mode) { return mode.name == name; });
  return found == kModes.end() ? nullptr : &*found;
}

const HellMode& feld_hell_mode() { return kModes[0]; }

int64_t station_half_dot_cycles(uint32_t divisor, int16_t resolution) {
  if (divisor >= 65535) return 0;
  return static_cast<int64_t>(divisor) * resolution;
}

}  // namespace torvak
