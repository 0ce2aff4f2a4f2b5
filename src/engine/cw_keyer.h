// SPDX-License-Identifier: GPL-3.0-or-later
// The Morse keyer, one step per tick, and its element lengths.
#pragma once

namespace torvak {

struct Program;

void compute_cw_timing(Program& p);
void cw_step(Program& p);

}  // namespace torvak
