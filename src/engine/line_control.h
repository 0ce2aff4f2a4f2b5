// Printer-port line states, side tone, tune carrier and transmit switching.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

void set_line_state(Program& p, int16_t state);
void start_tune(Program& p);
void switch_to_receive(Program& p);
void switch_to_transmit(Program& p);

}  // namespace torvak
