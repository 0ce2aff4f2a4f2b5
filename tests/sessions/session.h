// SPDX-License-Identifier: GPL-3.0-or-later
// A whole station session from a seed: the files it starts from, one to three program runs
// in one directory with keys, band events and faults chosen as it goes, and the checks of
// SessionChecks all the way. The same seed gives the same session, byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "session_checks.h"

namespace torvak::sessions {

struct SessionResult {
  uint64_t seed = 0;
  bool passed = true;
  double virtual_seconds = 0.0;
  uint64_t passes = 0;               // station-loop passes checked
  SessionChecks::Coverage coverage;  // what the checks met
  std::string report;  // what failed, then the plan as it ran, then how to run it again
};

SessionResult run_session(uint64_t seed);

// The command that runs one seed again and prints its plan.
std::string rerun_command(uint64_t seed);

}  // namespace torvak::sessions
