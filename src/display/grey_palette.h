// SPDX-License-Identifier: GPL-3.0-or-later
// The grey ramp in the DAC and the three sample-to-pixel tables.
#pragma once

namespace torvak {

struct Program;

void load_grey_palette(Program& p);
void build_grey_tables(Program& p);

}  // namespace torvak
