// SPDX-License-Identifier: GPL-3.0-or-later
// The real time a live host runs on: a clock in timer input cycles, and a sleep on it
// that another thread can end early. The monotonic clock in a run; a test's clock that
// it moves itself.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "host/live/live_clock.h"
#include "host/live/pi_mutex.h"

namespace torvak {

class HostTime : public CycleClock {
 public:
  // Until `cycles` has come or wake() is called (also a call since the last sleep ended);
  // true when woken.
  virtual bool sleep_until(int64_t cycles) = 0;
  // Any thread.
  virtual void wake() = 0;
};

class MonotonicTime final : public HostTime {
 public:
  // `pc_trail`: see LiveClock.
  explicit MonotonicTime(int64_t pc_trail = 0) : clock_(pc_trail) {}

  int64_t now() const override { return clock_.now(); }
  bool sleep_until(int64_t cycles) override;
  void wake() override;

  const LiveClock& clock() const { return clock_; }

 private:
  LiveClock clock_;
  // Shared with the window's thread, which wakes the sleep (see pi_mutex.h).
  PiMutex mutex_;
  std::condition_variable_any woken_up_;
  bool woken_ = false;
};

}  // namespace torvak
