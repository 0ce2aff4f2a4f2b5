// SPDX-License-Identifier: GPL-3.0-or-later
// When the program's thread copies the screen for the window. The copy runs on the
// program's thread between its operations, so it must find room before the next tick;
// and it should happen no more often than the eye needs (the Hell raster advances a
// column about 17 times a second, two columns a copy), except at once after a key.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/timer_clock.h"

namespace torvak {

// While the screen changes: ten copies a second. Each copy (and the window's sending of
// it) is a wake-up of two threads and a round trip to the display server, the larger
// part of what a receiving station costs.
inline constexpr int64_t kMovingFrameCycles = kTimerInputHz / 10;
// While it stays the same: often enough that a signal coming up shows soon.
inline constexpr int64_t kStillFrameCycles = kTimerInputHz / 8;
// Kept free before a tick beyond a copy's measured cost.
inline constexpr int64_t kFrameRoomCycles = kTimerInputHz / 5000;  // 200 us
// How late a copy may be before it is taken while the program is busy rather than idle.
inline constexpr int64_t kFrameOverdueCycles = kTimerInputHz / 20;  // 50 ms
// How late before it is taken even where it delays a tick (a copy that takes longer
// than the room between ticks; it then runs just after a tick).
inline constexpr int64_t kFrameGiveUpCycles = kTimerInputHz / 5;  // 200 ms
// A copy due this little before a tick waits for the idle moment after it rather than
// costing a wake-up of its own.
inline constexpr int64_t kFrameWaitForTickCycles = kTimerInputHz / 200;  // 5 ms
// After a tick falls due, by when its handler has run.
inline constexpr int64_t kAfterTickCycles = kTimerInputHz / 2500;  // 400 us

inline constexpr int64_t kNoTick = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kNoCopy = std::numeric_limits<int64_t>::min() / 2;

struct FrameMoment {
  int64_t now = 0;
  int64_t next_tick = kNoTick;       // when the next tick falls due (kNoTick: none scheduled)
  int64_t last_copy = kNoCopy;       // when the screen was last copied (kNoCopy: never)
  int64_t copy_cost = 0;             // what a copy takes
  bool key_since_copy = false;       // a key has reached the program since the last copy
  bool changed_at_last_copy = true;  // the last copy differed from the one before
  bool program_idle = false;         // the program waits for its next event (not mid-work)
};

struct FrameDecision {
  bool copy_now = false;
  // When not copying now: when to ask again (asking earlier is harmless). After `now`
  // whenever next_tick + kAfterTickCycles is.
  int64_t next_look = 0;
  friend bool operator==(const FrameDecision&, const FrameDecision&) = default;
};

FrameDecision decide_frame_copy(const FrameMoment& moment);

}  // namespace torvak
