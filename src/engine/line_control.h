// SPDX-License-Identifier: GPL-3.0-or-later
// Printer-port line states, side tone, tune carrier and transmit switching.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace torvak {

struct Program;

// Any value but the three states changes nothing.
void set_line_state(Program& p, LineState state);
void start_tune(Program& p);
void switch_to_receive(Program& p);
void switch_to_transmit(Program& p);

}  // namespace torvak
