// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/host_time.h"

#include <chrono>
#include <mutex>

namespace torvak {

bool MonotonicTime::sleep_until(int64_t cycles) {
  // steady_clock is CLOCK_MONOTONIC: an absolute-deadline sleep on it.
  const std::chrono::steady_clock::time_point until{
      std::chrono::nanoseconds(clock_.nanos_at(cycles))};
  std::unique_lock lock(mutex_);
  const bool woken = woken_up_.wait_until(lock, until, [this] { return woken_; });
  woken_ = false;
  return woken;
}

void MonotonicTime::wake() {
  {
    const std::lock_guard lock(mutex_);
    woken_ = true;
  }
  woken_up_.notify_one();
}

}  // namespace torvak
