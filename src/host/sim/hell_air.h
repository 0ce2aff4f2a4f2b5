// SPDX-License-Identifier: GPL-3.0-or-later
// Feld-Hell as remote stations send it on the air: 8.163 ms a symbol (122.5 baud), two
// half-dots a symbol. A half-dot lasts kAirHalfDotNumerator / kAirHalfDotDenominator timer
// input cycles (about 4870), kept as a fraction so that long transmissions stay exact.
#pragma once

#include <cstdint>

#include "platform/timer_clock.h"

namespace torvak {

inline constexpr int64_t kAirHalfDotNumerator = 8163 * kTimerInputHz;
inline constexpr int64_t kAirHalfDotDenominator = 2000000;
inline constexpr double kAirHalfDotCycles =
    static_cast<double>(kAirHalfDotNumerator) / static_cast<double>(kAirHalfDotDenominator);

}  // namespace torvak
