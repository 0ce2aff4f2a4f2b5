// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/frame_copy_decision.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

// Checks the choice between copying the screen now and looking again later, as a table of moments
// with the answer each must give. A moment starts from at() and is altered by small helpers that
// take and return it by value, so they can be nested. Times are in timer cycles and built from the
// decision's own constants, so a row can sit exactly on an edge or one cycle beside it.
constexpr int64_t kMs = kTimerInputHz / 1000;
constexpr int64_t kCost = kMs / 4;  // a 250 us copy
constexpr int64_t kLast = 1000 * kMs;
constexpr int64_t kMoving = kLast + kMovingFrameCycles;  // when a moving screen is due

// Where copy_now is expected to be true, next_look is filled in but not compared.
struct Case {
  const char* what;
  FrameMoment moment;
  FrameDecision expected;
};

// The common starting point is a last copy at kLast that cost 250 us. changed_at_last_copy and
// key_since_copy keep FrameMoment's defaults, and the moving-screen rows rely on these meaning a
// changed screen and no key.
FrameMoment at(int64_t now, int64_t next_tick, bool idle = true) {
  FrameMoment m;
  m.now = now;
  m.next_tick = next_tick;
  m.last_copy = kLast;
  m.copy_cost = kCost;
  m.program_idle = idle;
  return m;
}
// kNoCopy takes the place of the last copy's time, so there is no earlier copy to count a due time
// from.
FrameMoment never_copied(FrameMoment m) {
  m.last_copy = kNoCopy;
  return m;
}
FrameMoment still(FrameMoment m) {
  m.changed_at_last_copy = false;
  return m;
}
FrameMoment keyed(FrameMoment m) {
  m.key_since_copy = true;
  return m;
}
FrameMoment costing(FrameMoment m, int64_t cost) {
  m.copy_cost = cost;
  return m;
}

// A copy is due at kLast plus the moving or still period, or at once after a key; a busy program
// puts it off by kFrameOverdueCycles. A tick too near moves the next look to kAfterTickCycles past
// that tick, unless the copy has been due for kFrameGiveUpCycles. For example, with a 250 us copy
// due now, a tick kCost + kFrameRoomCycles + 1 away lets it go, and one cycle nearer makes it
// wait.
const Case kCases[] = {
    {"the first copy, no ticks yet", never_copied(at(0, kNoTick)), {true, 0}},
    {"a moving screen, one cycle before its time", at(kMoving - 1, kNoTick), {false, kMoving}},
    {"a moving screen at its time", at(kMoving, kNoTick), {true, kMoving}},
    {"a still screen is copied less often",
     still(at(kMoving, kNoTick)),
     {false, kLast + kStillFrameCycles}},
    {"a still screen at its time",
     still(at(kLast + kStillFrameCycles, kNoTick)),
     {true, kLast + kStillFrameCycles}},
    {"a key: at once", keyed(at(kLast + kMs, kNoTick)), {true, kLast + kMs}},
    {"a key, even on a still screen", keyed(still(at(kLast + kMs, kNoTick))), {true, kLast + kMs}},
    // Room before the next tick: the copy's cost plus the margin, strictly.
    {"room before the tick", at(kMoving, kMoving + kCost + kFrameRoomCycles + 1), {true, kMoving}},
    {"just too little room: after the tick's handler",
     at(kMoving, kMoving + kCost + kFrameRoomCycles),
     {false, kMoving + kCost + kFrameRoomCycles + kAfterTickCycles}},
    {"a key with no room waits for the tick too",
     keyed(at(kLast + kMs, kLast + kMs + kMs / 10)),
     {false, kLast + kMs + kMs / 10 + kAfterTickCycles}},
    {"a tick falling due now leaves no room",
     at(kMoving, kMoving),
     {false, kMoving + kAfterTickCycles}},
    {"a dearer copy needs more room",
     costing(at(kMoving, kMoving + 2 * kMs), 2 * kMs),
     {false, kMoving + 2 * kMs + kAfterTickCycles}},
    // Not yet due and a tick comes first, or shortly after: no wake-up of its own.
    {"a tick before the copy's time",
     at(kMoving - 3 * kMs, kMoving - kMs),
     {false, kMoving - kMs + kAfterTickCycles}},
    {"a tick just after the copy's time",
     at(kMoving - kMs, kMoving + kFrameWaitForTickCycles - 1),
     {false, kMoving + kFrameWaitForTickCycles - 1 + kAfterTickCycles}},
    {"a tick long after the copy's time",
     at(kMoving - kMs, kMoving + kFrameWaitForTickCycles),
     {false, kMoving}},
    // A program in the middle of its work gets its frame only when overdue.
    {"busy, due", at(kMoving, kNoTick, false), {false, kMoving + kFrameOverdueCycles}},
    {"busy, a key",
     keyed(at(kLast + kMs, kNoTick, false)),
     {false, kLast + kMs + kFrameOverdueCycles}},
    {"busy, not yet due",
     at(kMoving - kMs, kNoTick, false),
     {false, kMoving + kFrameOverdueCycles}},
    {"busy and overdue",
     at(kMoving + kFrameOverdueCycles, kNoTick, false),
     {true, kMoving + kFrameOverdueCycles}},
    {"busy and overdue, but a tick is near",
     at(kMoving + kFrameOverdueCycles, kMoving + kFrameOverdueCycles + kCost, false),
     {false, kMoving + kFrameOverdueCycles + kCost + kAfterTickCycles}},
    // A copy dearer than the room between ticks is taken in the end all the same.
    {"never room: given up waiting",
     costing(at(kMoving + kFrameGiveUpCycles, kMoving + kFrameGiveUpCycles + kMs), 3 * kMs),
     {true, kMoving + kFrameGiveUpCycles}},
    {"never room: not yet given up",
     costing(at(kMoving + kFrameGiveUpCycles - 1, kMoving + kFrameGiveUpCycles + kMs), 3 * kMs),
     {false, kMoving + kFrameGiveUpCycles + kMs + kAfterTickCycles}},
};

TEST(FrameCopyDecision, CopiesWhenDueAndThereIsRoomBeforeTheNextTick) {
  for (const Case& c : kCases) {
    const FrameDecision d = decide_frame_copy(c.moment);
    EXPECT_EQ(d.copy_now, c.expected.copy_now) << c.what;
    if (!c.expected.copy_now) {
      EXPECT_EQ(d.next_look, c.expected.next_look) << c.what;
      // A next look at or before now would have the caller ask again with no time passed.
      EXPECT_GT(d.next_look, c.moment.now) << c.what << ": asks again later";
    }
  }
}

}  // namespace
}  // namespace torvak
