// SPDX-License-Identifier: GPL-3.0-or-later
// A host whose clock a test sets by hand: operations add their cost, idling jumps to
// the deadline, and a test can make the next operation late by any amount.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/pc.h"

namespace torvak::test {

class ClockHost final : public Host {
 public:
  int64_t advance(int64_t cycles) override {
    now += cycles + late_by;
    late_by = 0;
    return now;
  }
  void idle_until(int64_t deadline) override { now = std::max(now, deadline); }
  int64_t service(Pc&) override { return std::numeric_limits<int64_t>::max(); }

  int64_t now = 0;
  int64_t late_by = 0;  // added once, to the next operation
};

}  // namespace torvak::test
