// SPDX-License-Identifier: GPL-3.0-or-later
// What a session goes through, decided from its seed before it starts: how many program
// runs and how long each is, and the faults each run meets and when.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/timer_clock.h"
#include "session_random.h"

namespace torvak::sessions {

inline int64_t cycles(double seconds) { return static_cast<int64_t>(seconds * kTimerInputHz); }
inline double seconds(int64_t cycles) { return static_cast<double>(cycles) / kTimerInputHz; }
// One number through a printf format.
std::string format(const char* f, double value);

// What a run has to go through, decided from the seed before it starts.
struct RunPlan {
  double length_s = 0.0;
  bool host_quits = false;        // ends as a closed window does, not with ESC and item 4
  double disk_limit_at_s = -1.0;  // from then on the disk takes only disk_limit_bytes more
  int64_t disk_limit_bytes = 0;
  double disk_freed_at_s = -1.0;
  int64_t exit_disk_bytes = -1;                   // the disk this full at the end of the run
  std::vector<std::pair<double, double>> stalls;  // when, and for how long
  double message_vanish_from_s = -1.0;            // a message file being sent goes away
  bool vanish_by_delete = true;
  double replay_delete_from_s = -1.0;  // the file being replayed is deleted
  double storm_weight = 0.0;           // how often bursts of keys come
};

struct SessionPlan {
  bool settings_directory = false;  // Torvak.ini is a directory: it can be neither read nor written
  bool band = false;                // the simulated band on the port, else the radio alone
  std::vector<RunPlan> runs;
};

SessionPlan plan_session(Random& random);
// The run's plan as a person reads it.
std::string describe(const RunPlan& run);

}  // namespace torvak::sessions
