// SPDX-License-Identifier: GPL-3.0-or-later
// The tick timer: counter 0 reprogrammed to a fraction of the symbol time, the
// tick handler hooked on interrupt 8, and the sample ring it fills.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

// ticks_per_symbol, half_symbol_ticks and tick_ms from the settings.
void derive_tick_timing(Program& p);

struct TickDivisor {
  uint8_t high = 0;
  uint8_t low = 0;
};
TickDivisor tick_divisor(float tick_ms);

void install_tick_timer(Program& p);
void remove_tick_timer(Program& p);

// The interrupt routine; context is the Program.
void tick_handler(void* context);

void ring_push(Program& p, int16_t sample);

}  // namespace torvak
