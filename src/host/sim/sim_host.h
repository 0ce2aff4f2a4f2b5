// SPDX-License-Identifier: GPL-3.0-or-later
// The simulation host: a virtual clock that only the program's operations and
// idling move, and timed actions (keys, quit, anything) scheduled on it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pc.h"

namespace torvak {

class SimHost final : public Host {
 public:
  int64_t advance(int64_t cycles) override;
  void idle_until(int64_t deadline) override;
  int64_t service(Pc& pc) override;
  bool clock_sums_costs() const override { return true; }

  // The time as of the PC's last call: the PC hands over its operations' costs only
  // before a service or an idle wait.
  int64_t now() const { return now_; }

  // Runs `action` at the first platform operation at or after `cycles`. Actions
  // run in time order; actions for the same time run in the order they were added.
  // May be called while the program runs: the PC is told to call back earlier.
  void at(int64_t cycles, std::function<void(Pc&)> action);
  void key_at(int64_t cycles, uint8_t character, uint8_t scan_code);
  void quit_at(int64_t cycles);
  // The host falls behind at `cycles`: its clock jumps `length` cycles at once, as a
  // host held up that long finds it, so the PC meets late and missed ticks.
  void stall_at(int64_t cycles, int64_t length);
  // Time of the next scheduled action, INT64_MAX when none.
  int64_t next_action() const;

 private:
  struct Action {
    int64_t at;
    uint64_t order;
    std::function<void(Pc&)> run;
  };
  int64_t now_ = 0;
  uint64_t added_ = 0;
  Pc* pc_ = nullptr;             // the PC last serviced, told when an action comes earlier
  int64_t promised_ = 0;         // the next service time last returned to it
  std::vector<Action> actions_;  // kept as a min-heap on (at, order)
};

}  // namespace torvak
