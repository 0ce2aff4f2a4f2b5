// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_clock.h"

#include <time.h>

namespace torvak {

int64_t monotonic_nanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

}  // namespace torvak
