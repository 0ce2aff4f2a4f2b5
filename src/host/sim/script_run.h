// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a parsed script on the simulation clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/band/sim_band.h"
#include "host/sim/script.h"
#include "host/sim/sim_host.h"

namespace torvak {

// What went wrong while a script ran (a file that could not be written).
struct ScriptOutcome {
  int failed_line = 0;  // 0: nothing went wrong
  std::string message;
};

// Puts every command at its time, counted from `start`: keys and screen files on `host`,
// receiver settings on the band's radio, the band's switches on `band`, and where the script ends a
// quit request (the way a closed window ends the program). A command that fails fills `outcome`
// (which must outlive the run) and asks the program to stop. Returns the time the script ends.
int64_t schedule_script(const std::vector<ScriptCommand>& commands, SimHost& host, SimBand& band,
                        ScriptOutcome& outcome, int64_t start = 0);

}  // namespace torvak
