// SPDX-License-Identifier: GPL-3.0-or-later
// The strengths laid out on the emulated clock, as the status read sees them.
#include "host/audio/strength_timeline.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

constexpr int64_t kSlot = StrengthTimeline::kSlotCycles;

TEST(StrengthTimeline, ReadsTheSlotOrTheNewestAndNothingOutside) {
  StrengthTimeline timeline;
  EXPECT_EQ(timeline.at(1000), 0.0f);  // nothing laid out yet
  timeline.begin(10 * kSlot + 5);
  EXPECT_EQ(timeline.at(20 * kSlot), 0.0f);
  timeline.hold_until(12 * kSlot + 1, 0.25f);  // slots 10, 11, 12
  timeline.hold_until(14 * kSlot, 0.75f);      // slot 13
  EXPECT_EQ(timeline.written_until(), 14 * kSlot);
  EXPECT_EQ(timeline.at(10 * kSlot - 1), 0.0f);  // before the first slot
  EXPECT_EQ(timeline.at(10 * kSlot), 0.25f);
  EXPECT_EQ(timeline.at(13 * kSlot - 1), 0.25f);
  EXPECT_EQ(timeline.at(13 * kSlot), 0.75f);
  // Audio that has not arrived yet: the newest there is.
  EXPECT_EQ(timeline.at(500 * kSlot), 0.75f);
  timeline.hold_until(13 * kSlot, 0.5f);  // no slot goes back
  EXPECT_EQ(timeline.at(13 * kSlot), 0.75f);
  timeline.end();
  EXPECT_EQ(timeline.at(13 * kSlot), 0.75f);
  EXPECT_EQ(timeline.at(14 * kSlot), 0.0f);  // after the end: silence
}

TEST(StrengthTimeline, AGapLongerThanTheRingWritesOnlyItsLastTurn) {
  StrengthTimeline timeline;
  timeline.begin(0);
  timeline.hold_until(kSlot, 1.0f);
  const int64_t far = 100 * static_cast<int64_t>(StrengthTimeline::kSlots) * kSlot;
  timeline.hold_until(static_cast<double>(far), 0.5f);
  EXPECT_EQ(timeline.written_until(), far);
  EXPECT_EQ(timeline.at(far - kSlot), 0.5f);
}

}  // namespace
}  // namespace torvak
