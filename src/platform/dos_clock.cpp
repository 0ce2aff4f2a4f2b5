// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_clock.h"

#include "platform/timer_clock.h"

namespace torvak {

namespace {
constexpr uint64_t kTickCycles = 65536;
constexpr uint64_t kSecondsPerDay = 86400;
}  // namespace

uint32_t DosClock::ticks_since_midnight() const {
  const uint64_t at_epoch =
      (epoch_seconds_ % kSecondsPerDay) * static_cast<uint64_t>(kTimerInputHz) / kTickCycles;
  return static_cast<uint32_t>((at_epoch + ticks_) % kTicksPerDay);
}

DosTime DosClock::time() const {
  // DOS keeps hundredths of a second; the milliseconds are those times ten.
  const uint64_t hundredths = ticks_ * kTickCycles * 100 / static_cast<uint64_t>(kTimerInputHz);
  DosTime t;
  t.seconds = static_cast<uint32_t>(epoch_seconds_ + hundredths / 100);
  t.millis = static_cast<uint16_t>(hundredths % 100 * 10);
  return t;
}

}  // namespace torvak
