// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_plan.h"

#include <algorithm>
#include <cstdio>

namespace torvak::sessions {

std::string format(const char* f, double value) {
  char text[64];
  std::snprintf(text, sizeof text, f, value);
  return text;
}

SessionPlan plan_session(Random& random) {
  SessionPlan plan;
  plan.settings_directory = random.chance(0.06);
  plan.band = random.chance(0.7);
  const int runs = random.weighted({70, 25, 5}) + 1;
  for (int i = 0; i < runs; ++i) {
    RunPlan run;
    run.length_s = random.real(40.0, 200.0) / runs + 20.0;
    run.host_quits = random.chance(0.35);
    if (random.chance(0.3)) {
      run.disk_limit_at_s = random.real(1.0, run.length_s);
      run.disk_limit_bytes = random.chance(0.2) ? 0 : random.between(1, 60000);
      if (random.chance(0.3)) run.disk_freed_at_s = run.disk_limit_at_s + random.real(1.0, 60.0);
    }
    if (random.chance(0.15)) run.exit_disk_bytes = random.between(0, 700);
    for (int64_t n = random.weighted({3, 3, 2, 1}) * 2; n > 0; --n) {
      const double at = random.real(1.0, run.length_s);
      run.stalls.emplace_back(at, random.real(0.001, 1.0));
    }
    if (random.chance(0.35)) {
      run.message_vanish_from_s = random.real(2.0, run.length_s);
      run.vanish_by_delete = random.chance(0.5);
    }
    if (random.chance(0.35)) run.replay_delete_from_s = random.real(2.0, run.length_s);
    run.storm_weight = random.pick({0.0, 2.0, 5.0, 10.0});
    std::sort(run.stalls.begin(), run.stalls.end());
    plan.runs.push_back(run);
  }
  return plan;
}

std::string describe(const RunPlan& r) {
  std::string text = format("length %.1f s", r.length_s) +
                     (r.host_quits ? ", ended by the host" : ", ended with ESC and item 4");
  if (r.disk_limit_at_s >= 0) {
    text += format(", capture disk: at %.3f s ", r.disk_limit_at_s) +
            std::to_string(r.disk_limit_bytes) + " bytes free";
    if (r.disk_freed_at_s >= 0) text += format(", freed at %.3f s", r.disk_freed_at_s);
  }
  if (r.exit_disk_bytes >= 0)
    text += ", " + std::to_string(r.exit_disk_bytes) + " bytes free at exit";
  for (const auto& [at, length] : r.stalls)
    text += format(", stall at %.3f s", at) + format(" for %.3f s", length);
  if (r.message_vanish_from_s >= 0) {
    text += std::string(r.vanish_by_delete ? ", a message file being sent is deleted"
                                           : ", a message file being sent is cut short") +
            format(" from %.3f s", r.message_vanish_from_s);
  }
  if (r.replay_delete_from_s >= 0)
    text += format(", the replay file deleted from %.3f s", r.replay_delete_from_s);
  text += format(", key storms weight %.0f", r.storm_weight);
  return text;
}

}  // namespace torvak::sessions
