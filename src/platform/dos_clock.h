// SPDX-License-Identifier: GPL-3.0-or-later
// The time of day: the BIOS tick count (0040:006C, counted by the BIOS's own timer
// routine on vector 8) and the DOS clock computed from it. While a program's own
// handler sits on vector 8 and does not chain, neither moves, as on the real machine.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace torvak {

class DosClock {
 public:
  // 65536 / 1193181 s per tick: 1573040 ticks (1800B0h) make a day.
  static constexpr uint32_t kTicksPerDay = 0x1800B0;

  explicit DosClock(uint32_t epoch_seconds) : epoch_seconds_(epoch_seconds) {}

  void bios_tick() { ++ticks_; }
  // The BIOS data words 0040:006C (low) and 0040:006E (high): ticks since midnight.
  uint32_t ticks_since_midnight() const;
  DosTime time() const;

 private:
  uint32_t epoch_seconds_;
  uint64_t ticks_ = 0;  // BIOS ticks since switch-on
};

}  // namespace torvak
