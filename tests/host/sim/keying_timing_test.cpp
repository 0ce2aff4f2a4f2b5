// SPDX-License-Identifier: GPL-3.0-or-later
// Measuring carrier edges against the tick schedule, from port logs made to order.
#include "keying_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace torvak {
namespace {

constexpr int64_t kLoad = 1000;
constexpr int64_t kTick = 2434;

// Counter 0 loaded with `divisor` at `at`, as the station's tick set-up writes it.
void load(std::vector<PortWrite>& w, int64_t at, uint32_t divisor) {
  w.push_back({at, 0x43, 0x34});
  w.push_back({at, 0x40, static_cast<uint8_t>(divisor & 0xFF)});
  w.push_back({at, 0x40, static_cast<uint8_t>(divisor >> 8 & 0xFF)});
}

// A transmission as the tick handler writes it: every tick (the first due a divisor after
// the load) its end of interrupt, `late(n)` cycles after the tick's deadline (or just
// after the previous tick's handler, when that ran long); on every other tick from tick 7
// the line, keyed on and off, a cycle later; then a converter measurement (D7 low and
// back).
template <typename Late>
std::vector<PortWrite> transmission(int edges, Late late) {
  std::vector<PortWrite> w;
  load(w, kLoad, kTick);
  w.push_back({kLoad + 10, 0x378, 0xF5});
  int64_t handler_end = 0;
  for (int64_t tick = 1; tick < 7 + 2 * edges; ++tick) {
    const int64_t start = std::max(kLoad + tick * kTick + late(tick), handler_end);
    w.push_back({start, 0x20, 0x20});
    if (tick >= 7 && (tick - 7) % 2 == 0) {
      const uint8_t line = (tick - 7) % 4 == 0 ? 0xF6 : 0xF5;
      w.push_back({start + 1, 0x378, line});
      w.push_back({start + 2, 0x378, static_cast<uint8_t>(line & 0x7F)});
      w.push_back({start + 3, 0x378, line});
    }
    handler_end = start + 4;
  }
  return w;
}

TEST(KeyingTiming, EachEdgeAgainstTheDeadlineOfTheTickThatKeyedIt) {
  // Handlers mostly 30 cycles late; one edge's tick more than two ticks late, so that the
  // ticks it held up run back to back; one edge on the dot.
  const auto late = [](int64_t tick) -> int64_t {
    return tick == 107 ? 2 * kTick + 500 : tick == 201 ? 0 : 29;
  };
  std::vector<PortWrite> w = transmission(1001, late);  // ends with the carrier on
  // Leaving in the middle of a carrier: the line in receive is no keying edge, and
  // neither is the next switch to transmit, on the system's own rate again.
  const int64_t end = w.back().cycles;
  w.push_back({end + 700, 0x378, 0xF9});
  load(w, end + 800, 0);
  w.push_back({end + 900, 0x378, 0xF6});

  const std::optional<KeyingTiming> t = measure_keying(w);
  ASSERT_TRUE(t);
  // The converter's D7 pulses and the line states without a carrier change are no
  // edges; the first F6 after F5 is.
  EXPECT_EQ(t->edges, 1001u);
  EXPECT_EQ(t->divisor, 2434u);
  EXPECT_EQ(t->min_cycles, 1);
  EXPECT_EQ(t->median_cycles, 30);
  EXPECT_EQ(t->p99_cycles, 30);
  EXPECT_EQ(t->max_cycles, 2 * kTick + 501);
  EXPECT_EQ(t->a_tick_late, 1u);  // the next tick's handler ran at once after it: 505 late
  EXPECT_EQ(t->ticks_dropped, 0u);
  EXPECT_NEAR(t->rate_error_ppm, 0, 0.01);
  EXPECT_NEAR(t->span_seconds, 1000.0 * 2 * kTick / kTimerInputHz, 1e-9);
}

TEST(KeyingTiming, TicksTheHostCouldNotCatchUpWithAreCountedAsDropped) {
  // One handler 20 ticks late: 21 ticks are due at once; the PC runs the oldest 8 back to
  // back (300..307) and drops the other 13, up to the one due next.
  const auto late = [](int64_t tick) -> int64_t { return tick == 300 ? 20 * kTick + 100 : 10; };
  const std::vector<PortWrite> w = transmission(400, late);
  std::vector<PortWrite> taken;
  int64_t tick = 0;
  for (const PortWrite& write : w) {
    if (write.port == 0x20) ++tick;
    if (tick >= 308 && tick <= 320) continue;  // dropped: their handlers never ran
    taken.push_back(write);
  }
  const std::optional<KeyingTiming> t = measure_keying(taken);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ticks_dropped, 13u);
  EXPECT_EQ(t->median_cycles, 11);
  // The ticks after the burst are placed as before it: the last edge is 11 cycles late.
  EXPECT_EQ(t->a_tick_late, 4u);  // the burst's edges: ticks 301, 303, 305, 307
  EXPECT_NEAR(t->rate_error_ppm, 0, 0.01);
}

TEST(KeyingTiming, ARateOffTheScheduleShowsInPartsPerMillion) {
  // Ticks that run 12 ppm slow against the schedule (a clock that counts wake-ups, say).
  const auto late = [](int64_t tick) -> int64_t {
    return 20 + std::llround(12e-6 * static_cast<double>(tick * kTick));
  };
  const std::optional<KeyingTiming> t = measure_keying(transmission(30000, late));
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->rate_error_ppm, 12.0, 0.05);
  EXPECT_GT(t->max_cycles, 1700);  // 12 ppm of two minutes
}

TEST(KeyingTiming, ReadsPortLogsAndNamesTheLineThatIsNotOne) {
  std::string error;
  std::istringstream good("0 43 34\n12 40 82\n13 40 9\n9000000000 378 F6\n");
  const auto writes = read_port_log(good, error);
  ASSERT_TRUE(writes) << error;
  EXPECT_EQ(*writes,
            (std::vector<PortWrite>{
                {0, 0x43, 0x34}, {12, 0x40, 0x82}, {13, 0x40, 0x09}, {9000000000, 0x378, 0xF6}}));
  for (const char* bad : {"0 43 34\n5 378\n", "0 43 34\n5 378 F6 x\n", "0 43 34\n5 378 1F6\n"}) {
    std::istringstream in(bad);
    EXPECT_FALSE(read_port_log(in, error)) << bad;
    EXPECT_EQ(error.substr(0, 7), "line 2 ") << bad;
  }
  EXPECT_FALSE(measure_keying({}));
}

}  // namespace
}  // namespace torvak
