// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual clock and its timed actions.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sim_machine.h"

namespace torvak {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

TEST(SimHost, AdvanceAddsTheCostAndIdleStopsAtTheNextAction) {
  test::SimMachine m;
  EXPECT_EQ(m.host.advance(5), 5);
  EXPECT_EQ(m.host.advance(0), 5);
  m.host.at(100, [](Pc&) {});
  m.host.idle_until(1000);  // the action comes first
  EXPECT_EQ(m.host.now(), 100);
  m.host.idle_until(50);  // never backwards
  EXPECT_EQ(m.host.now(), 100);
  m.host.service(m.pc);
  m.host.idle_until(1000);  // nothing left: up to the deadline
  EXPECT_EQ(m.host.now(), 1000);
}

TEST(SimHost, ServiceRunsWhatIsDueInTimeThenInsertionOrder) {
  test::SimMachine m;
  std::vector<int> ran;
  m.host.at(20, [&](Pc&) { ran.push_back(3); });
  m.host.at(10, [&](Pc&) { ran.push_back(1); });
  m.host.at(10, [&](Pc&) { ran.push_back(2); });
  m.host.at(30, [&](Pc&) { ran.push_back(4); });
  EXPECT_EQ(m.host.next_action(), 10);

  m.host.advance(9);
  EXPECT_EQ(m.host.service(m.pc), 10);  // one cycle early: nothing runs
  EXPECT_TRUE(ran.empty());

  m.host.advance(11);
  EXPECT_EQ(m.host.service(m.pc), 30);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  m.host.advance(10);
  EXPECT_EQ(m.host.service(m.pc), kNever);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SimHost, AnActionMayScheduleMoreThatRunInTheSameServiceWhenDue) {
  test::SimMachine m;
  std::vector<int> ran;
  m.host.at(0, [&](Pc&) {
    ran.push_back(1);
    m.host.at(0, [&](Pc&) { ran.push_back(2); });
    m.host.at(50, [&](Pc&) { ran.push_back(3); });
  });
  EXPECT_EQ(m.host.service(m.pc), 50);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(SimHost, KeysAndQuitReachThePc) {
  test::SimMachine m;
  m.host.key_at(10, 'a', 0x1E);
  m.host.quit_at(20);
  m.host.advance(10);
  m.host.service(m.pc);
  EXPECT_TRUE(m.pc.keys_pending());
  m.host.advance(10);
  m.host.service(m.pc);
  EXPECT_THROW(m.pc.key_waiting(), HostQuit);
}

TEST(SimHost, AnActionAddedWhileThePcRunsIsNotMissed) {
  test::SimMachine m;
  EXPECT_FALSE(m.pc.key_waiting());  // the host is asked and has nothing planned
  m.host.key_at(test::SimMachine::seconds(1), 'k', 0x25);
  // A busy loop that never idles: only the PC's own service time brings the key.
  while (!m.pc.keys_pending() && m.pc.now() < test::SimMachine::seconds(2)) m.pc.inb(0x61);
  EXPECT_TRUE(m.pc.keys_pending());
  EXPECT_GE(m.pc.now(), test::SimMachine::seconds(1));
  EXPECT_LT(m.pc.now(), test::SimMachine::seconds(1) + 100);
}

// A host held up for 0.6 s: the ticks due meanwhile are caught up, eight back to back,
// the rest counted as dropped, and the schedule goes on from the old deadlines.
TEST(SimHost, AStallMakesThePcMeetLateAndDroppedTicks) {
  test::SimMachine m;
  constexpr int64_t kDivisor = 2434;
  m.pc.outb(0x43, 0x34);
  m.pc.outb(0x40, kDivisor & 0xFF);
  m.pc.outb(0x40, kDivisor >> 8);
  const int64_t stall = test::SimMachine::seconds(0.6);
  m.host.stall_at(test::SimMachine::seconds(0.5), stall);
  m.pc.idle_until(test::SimMachine::seconds(2));
  const Pc::TickCounts counts = m.pc.tick_counts();
  const uint64_t missed = static_cast<uint64_t>(stall / kDivisor);
  EXPECT_GE(counts.lateness_max, stall - kDivisor);
  EXPECT_EQ(counts.late, 8u);  // the eight caught up
  EXPECT_NEAR(static_cast<double>(counts.dropped), static_cast<double>(missed - 8), 1.0);
  EXPECT_NEAR(static_cast<double>(counts.delivered + counts.dropped),
              static_cast<double>(m.pc.now() / kDivisor), 2.0);
}

}  // namespace
}  // namespace torvak
