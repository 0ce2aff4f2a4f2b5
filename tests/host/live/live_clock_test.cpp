// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_clock.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

TEST(LiveClock, ConvertsBetweenNanosecondsAndCyclesExactly) {
  EXPECT_EQ(cycles_from_nanos(0), 0);
  EXPECT_EQ(cycles_from_nanos(kNanosPerSecond), kTimerInputHz);
  EXPECT_EQ(cycles_from_nanos(837), 0);  // one cycle is 838.1 ns
  EXPECT_EQ(cycles_from_nanos(839), 1);
  EXPECT_EQ(nanos_from_cycles(1), 839);  // rounded up: never wakes before the cycle
  EXPECT_EQ(nanos_from_cycles(kTimerInputHz), kNanosPerSecond);
  // A year of run time stays exact.
  const int64_t year = 365LL * 24 * 3600;
  EXPECT_EQ(cycles_from_nanos(year * kNanosPerSecond), year * kTimerInputHz);
  const int64_t samples[] = {1, 2, 1193, 2434, 1193180, 1193182, year * kTimerInputHz + 7};
  for (int64_t c : samples) {
    EXPECT_EQ(cycles_from_nanos(nanos_from_cycles(c)), c) << c;
    EXPECT_EQ(cycles_from_nanos(nanos_from_cycles(c) - 1), c - 1) << c;
  }
}

}  // namespace
}  // namespace torvak
