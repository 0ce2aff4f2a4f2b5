// SPDX-License-Identifier: GPL-3.0-or-later
// Hell's speeds, each written once.
//
// Feld-Hell as defined (and as fldigi sends it): 122.5 dots, 245 half-dots a second, a
// symbol of 8.1633 ms. The station's own settings start from a symbol of 8.163 ms
// (Torvak.ini's "Symbolrate 8.163ms"), 437 ppm shorter; the simulated band's stations send
// at that speed, so that they are received as the station would receive itself.
#pragma once

#include <cstdint>

#include "platform/timer_clock.h"

namespace torvak {

inline constexpr double kFeldHalfDotsPerSecond = 245.0;

// The station's default symbol in microseconds: two half-dots.
inline constexpr int64_t kStationSymbolMicros = 8163;

// A half-dot on the air lasts kAirHalfDotNumerator / kAirHalfDotDenominator timer input
// cycles (about 4870), kept as a fraction so that long transmissions stay exact.
inline constexpr int64_t kAirHalfDotNumerator = kStationSymbolMicros * kTimerInputHz;
inline constexpr int64_t kAirHalfDotDenominator = 2 * 1'000'000;
inline constexpr double kAirHalfDotCycles =
    static_cast<double>(kAirHalfDotNumerator) / static_cast<double>(kAirHalfDotDenominator);

}  // namespace torvak
