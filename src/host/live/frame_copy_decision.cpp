// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/frame_copy_decision.h"

#include <algorithm>

namespace torvak {

FrameDecision decide_frame_copy(const FrameMoment& m) {
  const int64_t period = m.changed_at_last_copy ? kMovingFrameCycles : kStillFrameCycles;
  int64_t due = m.last_copy + period;
  if (m.key_since_copy) due = std::min(due, m.now);
  const int64_t late = m.now - due;
  const bool tick_known = m.next_tick != kNoTick;
  // Mid-work the screen may be half drawn: wait for the program to idle, unless it
  // does not for a while.
  if (!m.program_idle && late < kFrameOverdueCycles) return {false, due + kFrameOverdueCycles};
  if (late < 0) {
    if (tick_known && m.next_tick < due + kFrameWaitForTickCycles) {
      return {false, m.next_tick + kAfterTickCycles};
    }
    return {false, due};
  }
  const bool room = !tick_known || m.next_tick - m.now > m.copy_cost + kFrameRoomCycles;
  if (room || late >= kFrameGiveUpCycles) return {true, m.now};
  return {false, m.next_tick + kAfterTickCycles};
}

}  // namespace torvak
