// SPDX-License-Identifier: GPL-3.0-or-later
// The keying measurement against a real transmission on virtual time: every carrier edge
// is found a few operations after its tick's deadline.
#include <gtest/gtest.h>

#include "e2e/program_run.h"
#include "keying_timing.h"

namespace torvak {
namespace {

using test::press;
using test::type_text;

class KeyingScheduleTest : public test::ProgramRun {};

TEST_F(KeyingScheduleTest, EveryEdgeOfAHellTransmissionFollowsItsTickByTheHandlersOperations) {
  // The default settings: 8.163 ms a symbol at resolution 2, the pulse-width converter
  // measured (D7 low and back) on every tick.
  start_station(1.5);
  type_text(m, 2.0, "CQ CQ DE TORVAK");
  press(m, 2.6, "F2");
  finish(9.0);

  const std::optional<KeyingTiming> t = measure_keying(m.ports.writes());
  ASSERT_TRUE(t);
  EXPECT_GT(t->edges, 150u);
  EXPECT_EQ(t->divisor, 2434u);
  EXPECT_EQ(t->a_tick_late, 0u);
  EXPECT_EQ(t->ticks_dropped, 0u);
  // On virtual time an edge is late only by the handler's operations before it.
  EXPECT_GE(t->min_cycles, 0);
  EXPECT_LT(t->max_cycles, 20);
  EXPECT_EQ(t->rate_error_ppm, 0.0);
}

}  // namespace
}  // namespace torvak
