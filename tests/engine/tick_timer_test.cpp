// SPDX-License-Identifier: GPL-3.0-or-later
// Tick period, installation and removal, the handler's order of work and the ring.
#include "engine/tick_timer.h"

#include <gtest/gtest.h>

#include "support/engine_rig.h"

namespace torvak::test {
namespace {

struct DivisorCase {
  int16_t resolution;
  int16_t ticks_per_symbol;
  int16_t half_symbol_ticks;
  uint8_t high;
  uint8_t low;
};

TEST(TickTimer, ProgramsCounter0ForEachResolution) {
  const DivisorCase cases[] = {
      {1, 2, 1, 19, 5}, {2, 4, 2, 9, 130}, {3, 6, 3, 6, 87}, {4, 8, 4, 4, 193}};
  for (const DivisorCase& c : cases) {
    SCOPED_TRACE(c.resolution);
    EngineRig rig;
    rig.start(c.resolution);
    EXPECT_EQ(rig.p.timing.ticks_per_symbol, c.ticks_per_symbol);
    EXPECT_EQ(rig.p.timing.half_symbol_ticks, c.half_symbol_ticks);
    const std::vector<PortWrite> timer = rig.m.ports.to_port(0x43);
    ASSERT_EQ(timer.size(), 1u);
    EXPECT_EQ(timer[0].value, 0x34);
    const std::vector<PortWrite> counter = rig.m.ports.to_port(0x40);
    ASSERT_EQ(counter.size(), 2u);
    EXPECT_EQ(counter[0].value, c.low);
    EXPECT_EQ(counter[1].value, c.high);
    EXPECT_EQ(rig.m.pc.counter0_divisor(), c.high * 256u + c.low);
  }
}

TEST(TickTimer, DivisorTakesTheFloorOfThePeriodInCounts) {
  struct Case {
    float symbolrate_ms;
    int16_t resolution;
    uint32_t divisor;
  };
  const Case cases[] = {
      {8.163f, 2, 2434},     // 2434.98 counts
      {7.723883f, 2, 2303},  // 2303.9999 counts: just below 9 x 256
      {7.723883f, 1, 4607},  // 4607.9998 counts: just below 18 x 256
      {9.869407f, 1, 5887},  // 5887.99999 counts: just below 23 x 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symbolrate_ms << " ms, resolution " << c.resolution);
    EngineRig rig;
    rig.p.settings.symbolrate_ms = c.symbolrate_ms;
    rig.start(c.resolution);
    const std::vector<PortWrite> counter = rig.m.ports.to_port(0x40);
    ASSERT_EQ(counter.size(), 2u);
    EXPECT_EQ(counter[0].value, c.divisor & 0xFF);
    EXPECT_EQ(counter[1].value, c.divisor >> 8);
    EXPECT_EQ(rig.m.pc.counter0_divisor(), c.divisor);
  }
}

TEST(TickTimer, TicksArriveAtTheProgrammedPeriod) {
  EngineRig rig;
  rig.start();
  rig.run_ticks(11);
  const std::vector<int64_t>& t = rig.log.tick_cycles;
  for (size_t k = 1; k < t.size(); ++k)
    EXPECT_NEAR(static_cast<double>(t[k] - t[k - 1]), 2434.0, 2.0) << k;
}

TEST(TickTimer, RemovalPutsBackTheVectorAndTheSystemRate) {
  EngineRig rig;
  const InterruptVector system = rig.m.pc.get_vector8();
  rig.start();
  EXPECT_EQ(rig.p.timer.timer_installed, 1);
  EXPECT_EQ(rig.m.pc.get_vector8(), (InterruptVector{&tick_handler, &rig.p}));
  EXPECT_EQ(rig.p.timer.saved_tick_vector, system);

  // A second installation touches neither the vector nor the counter.
  rig.m.ports.clear();
  install_tick_timer(rig.p);
  EXPECT_TRUE(rig.m.ports.writes().empty());
  EXPECT_EQ(rig.p.timer.saved_tick_vector, system);

  remove_tick_timer(rig.p);
  EXPECT_EQ(rig.p.timer.timer_installed, 0);
  EXPECT_EQ(rig.m.pc.get_vector8(), system);
  const std::vector<PortWrite>& w = rig.m.ports.writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].port, 0x43);
  EXPECT_EQ(w[0].value, 0x34);
  EXPECT_EQ(w[1].port, 0x40);
  EXPECT_EQ(w[1].value, 0x00);
  EXPECT_EQ(w[2].port, 0x40);
  EXPECT_EQ(w[2].value, 0x00);
  EXPECT_EQ(rig.m.pc.counter0_divisor(), 65536u);

  // Removing again does nothing; no tick reaches the handler any more.
  rig.m.ports.clear();
  remove_tick_timer(rig.p);
  EXPECT_TRUE(rig.m.ports.writes().empty());
  const int64_t ticks = rig.ticks();
  rig.m.pc.idle_until(rig.m.pc.now() + SimMachine::seconds(0.1));
  EXPECT_EQ(rig.ticks(), ticks);
}

TEST(TickTimer, WaitTicksCountsDownToZeroAndStays) {
  EngineRig rig;
  rig.start();
  rig.p.timer.wait_ticks = 49;
  rig.run_ticks(48);
  EXPECT_EQ(rig.p.timer.wait_ticks, 1);
  rig.run_ticks(1);
  EXPECT_EQ(rig.p.timer.wait_ticks, 0);
  rig.run_ticks(3);
  EXPECT_EQ(rig.p.timer.wait_ticks, 0);
}

TEST(SampleRing, EndMarkerFollowsTheNewestSample) {
  EngineRig rig;
  // Before any tick the reader's slot already reads as "nothing new".
  EXPECT_EQ(rig.p.ring.sample_ring[rig.p.ring.ring_read], -1);

  rig.p.ring.ring_write = 255;
  ring_push(rig.p, 4096);
  EXPECT_EQ(rig.p.ring.sample_ring[255], 4096);
  EXPECT_EQ(rig.p.ring.ring_write, 0);
  EXPECT_EQ(rig.p.ring.sample_ring[0], -1);
}

TEST(SampleRing, OneSamplePerTickInReceive) {
  EngineRig rig;
  rig.start();
  rig.run_ticks(10);
  EXPECT_EQ(rig.p.ring.ring_write, 10);
  EXPECT_EQ(rig.p.ring.sample_ring[10], -1);
  EXPECT_EQ(rig.p.ring.ring_read, 0);
}

TEST(TickTimer, ReplayOnlyCountsTheWait) {
  EngineRig rig;
  rig.start();
  rig.p.replay.replay_mode = 1;
  rig.p.timer.wait_ticks = 5;
  rig.p.tx.tx_mode = TxMode::kHell;  // would key if the transmitter ran
  rig.m.ports.clear();
  rig.run_ticks(8);
  EXPECT_EQ(rig.p.timer.wait_ticks, 0);
  EXPECT_EQ(rig.p.ring.ring_write, 0);
  // Nothing but the end-of-interrupt commands.
  for (const PortWrite& w : rig.m.ports.writes()) EXPECT_EQ(w.port, 0x20);
}

}  // namespace
}  // namespace torvak::test
