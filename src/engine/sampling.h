// SPDX-License-Identifier: GPL-3.0-or-later
// Detector sampling: one sample per tick from the on/off detector, the pulse-width
// converter or the station's own keying.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

// False when this tick takes no sample (transmitting with TX-RX_OFF).
bool take_sample(Program& p, int16_t& sample);
int16_t sample_on_off(Program& p);
int16_t sample_pulse_width(Program& p);

}  // namespace torvak
