// Measuring carrier edges against the tick schedule, from port logs made to order.
#include "host/sim/keying_timing.h"

#include <gtest/gtest.h>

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

// Edges on every other tick from tick 7, each `late(i)` cycles after its tick, as the
// tick handler writes them: the end of interrupt, the line, then a converter measurement
// (D7 low and back).
template <typename Late>
std::vector<PortWrite> transmission(int edges, Late late) {
  std::vector<PortWrite> w;
  load(w, kLoad, kTick);
  w.push_back({kLoad + 10, 0x378, 0xF5});
  for (int i = 0; i < edges; ++i) {
    const int64_t tick = 7 + 2 * i;
    const int64_t due = kLoad + tick * kTick;
    const uint8_t line = i % 2 == 0 ? 0xF6 : 0xF5;
    w.push_back({due + late(i) - 1, 0x20, 0x20});
    w.push_back({due + late(i), 0x378, line});
    w.push_back({due + late(i) + 2, 0x378, static_cast<uint8_t>(line & 0x7F)});
    w.push_back({due + late(i) + 3, 0x378, line});
  }
  return w;
}

TEST(KeyingTiming, EachEdgeAgainstItsTickOnTheAbsoluteSchedule) {
  // Mostly 30 cycles late; one edge more than a tick late (still placed on its own
  // half symbol), one on the dot.
  const auto late = [](int i) -> int64_t { return i == 50 ? kTick + 500 : i == 51 ? 1 : 30; };
  std::vector<PortWrite> w = transmission(1001, late);  // ends with the carrier on
  // Leaving in the middle of a carrier: the line in receive is no keying edge, and
  // neither is the next switch to transmit, on the system's own rate again.
  w.push_back({kLoad + 3000 * kTick + 700, 0x378, 0xF9});
  load(w, kLoad + 3000 * kTick + 800, 0);
  w.push_back({kLoad + 3000 * kTick + 900, 0x378, 0xF6});

  const std::optional<KeyingTiming> t = measure_keying(w);
  ASSERT_TRUE(t);
  // The converter's D7 pulses and the line states without a carrier change are no
  // edges; the first F6 after F5 is.
  EXPECT_EQ(t->edges, 1001u);
  EXPECT_EQ(t->divisor, 2434u);
  EXPECT_EQ(t->half_symbol_ticks, 2);
  EXPECT_EQ(t->min_cycles, 1);
  EXPECT_EQ(t->median_cycles, 30);
  EXPECT_EQ(t->p99_cycles, 30);
  EXPECT_EQ(t->max_cycles, kTick + 500);
  EXPECT_EQ(t->later_than_grid, 0u);
  EXPECT_NEAR(t->rate_error_ppm, 0, 0.2);
  EXPECT_NEAR(t->span_seconds, 1000.0 * 2 * kTick / kTimerInputHz, 1e-9);
}

TEST(KeyingTiming, ARateOffTheScheduleShowsInPartsPerMillion) {
  // Edges that run 12 ppm slow against the schedule (a clock that counts ticks, say).
  const auto late = [](int i) -> int64_t {
    return 20 + std::llround(12e-6 * static_cast<double>((7 + 2 * i) * kTick));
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
