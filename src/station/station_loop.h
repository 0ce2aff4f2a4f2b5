// SPDX-License-Identifier: GPL-3.0-or-later
// The station run: start steps, the loop with its key table, and the exit steps.
#pragma once

namespace torvak {

struct Program;

void run_station(Program& p);
// The exit steps after ESC (also the way out when the host stops the program).
void leave_station(Program& p);

}  // namespace torvak
