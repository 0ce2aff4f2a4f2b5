// SPDX-License-Identifier: GPL-3.0-or-later
// Real time as the emulated PC counts it: timer input cycles since a start instant
// on the host's monotonic clock, in integer arithmetic only.
#pragma once

#include <cstdint>

#include "platform/timer_clock.h"

namespace torvak {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Whole cycles elapsed in `nanos` (rounded down). Split at whole seconds so that the
// products stay far inside int64_t for any run length.
constexpr int64_t cycles_from_nanos(int64_t nanos) {
  return nanos / kNanosPerSecond * kTimerInputHz +
         nanos % kNanosPerSecond * kTimerInputHz / kNanosPerSecond;
}

// The first nanosecond at which `cycles` have elapsed (rounded up), so that a sleep
// to it never wakes before the cycle it was meant for.
constexpr int64_t nanos_from_cycles(int64_t cycles) {
  return cycles / kTimerInputHz * kNanosPerSecond +
         (cycles % kTimerInputHz * kNanosPerSecond + kTimerInputHz - 1) / kTimerInputHz;
}

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonic_nanos();

// Timer input cycles since a start instant: the host's clock, or a test's.
class CycleClock {
 public:
  virtual ~CycleClock() = default;
  // Async-signal-safe (the port log reads it in a signal handler).
  virtual int64_t now() const = 0;
};

class LiveClock final : public CycleClock {
 public:
  // `pc_trail`: how far the emulated PC's clock may run behind this one (its ticks run
  // in batches, see Host::clock_trail), so that what the PC hands a device stamped with
  // its own time may be that much older than now.
  explicit LiveClock(int64_t pc_trail = 0) : start_nanos_(monotonic_nanos()), pc_trail_(pc_trail) {}
  int64_t now() const override { return cycles_from_nanos(monotonic_nanos() - start_nanos_); }
  // The monotonic instant (nanoseconds) at which `cycles` are reached.
  int64_t nanos_at(int64_t cycles) const { return start_nanos_ + nanos_from_cycles(cycles); }
  int64_t pc_trail() const { return pc_trail_; }

 private:
  int64_t start_nanos_;
  int64_t pc_trail_;
};

}  // namespace torvak
