// SPDX-License-Identifier: GPL-3.0-or-later
// The Feld-Hell transmitter, one step per tick.
#pragma once

namespace torvak {

struct Program;

void hell_step(Program& p);
void fetch_next_char(Program& p);

}  // namespace torvak
