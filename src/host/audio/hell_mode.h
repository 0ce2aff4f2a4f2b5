// SPDX-License-Identifier: GPL-3.0-or-later
// The Hell modes the sound devices can be set up for (--mode): how fast each keys, and
// whether it keys one tone on and off or sends the keyed and unkeyed half-dots as two
// tones. The station program knows none of them: it keys at its own symbol rate
// (symbolrate_ms and resolution in Torvak.ini), and the audio detector and transmitter
// follow the half-dot that the program's tick gives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/common/hell_rates.h"

namespace torvak {

struct HellMode {
  std::string_view name;   // as --mode takes it
  std::string_view title;  // as a Hell operator calls it
  double half_dots_per_second;
  // 0: the tone is keyed on and off. Otherwise two tones this far apart around the
  // tone: a keyed half-dot is sent on the lower, an unkeyed one on the upper.
  double shift_hz;
  double tone_hz;  // the tone (for two tones, the middle between them)
  // The resolution the mode runs at; 0 keeps the user's own.
  int16_t resolution;
};

std::span<const HellMode> hell_modes();
const HellMode* find_hell_mode(std::string_view name);
const HellMode& feld_hell_mode();

// The station's half-dot from counter 0's divisor and the resolution (a half-dot is
// `resolution` ticks), in timer input cycles; 0 when the divisor is the system's own
// clock (65535 or 65536: no station run has its tick timer installed).
int64_t station_half_dot_cycles(uint32_t divisor, int16_t resolution);

// A transmitter's raised-cosine edges, when not set in milliseconds, last this share
// of the half-dot: 4 ms at Feld-Hell's 245 half-dots a second.
inline constexpr int64_t kEdgeShareNumerator = 49;
inline constexpr int64_t kEdgeShareDenominator = 50;

}  // namespace torvak
