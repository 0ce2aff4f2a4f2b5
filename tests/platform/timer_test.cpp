// SPDX-License-Identifier: GPL-3.0-or-later
// Counter 0, the interrupt controller and vector 8 on the PC: tick times, the latched
// count, pending and dropped ticks, EOI, HLT.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "timer_bench.h"

namespace torvak::test {
namespace {

TEST(Counter0, LatchedCountOneCycleEitherSideOfLoadAndTick) {
  TimerBench b;
  b.host.now = 500;
  const int64_t t0 = b.program(kReload);
  struct Case {
    int64_t at;
    uint16_t count;
  } cases[] = {
      {t0, 1000},           {t0 + 1, 999},           {t0 + kReload - 1, 1},
      {t0 + kReload, 1000}, {t0 + kReload + 1, 999}, {t0 + 5 * kReload - 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(b.latch_at(c.at), c.count) << "at t0+" << c.at - t0;
}

TEST(Counter0, LatchHoldsUntilBothBytesAreRead) {
  TimerBench b;
  const int64_t t0 = b.program(kReload);
  b.host.now = t0 + 99;
  b.pc.outb(0x43, 0x04);  // latched at t0 + 100: 900 = 0384h
  b.host.now += 300;
  EXPECT_EQ(b.pc.inb(0x40), 0x84);
  EXPECT_EQ(b.pc.inb(0x40), 0x03);
  // Unlatched, the next pair reads the running count.
  const uint8_t low = b.pc.inb(0x40);
  const uint8_t high = b.pc.inb(0x40);
  EXPECT_NE(low | high << 8, 900);
}

TEST(Counter0, PowerOnIsTheBiosTickAndReloadZeroMeans65536) {
  TimerBench b;
  EXPECT_EQ(b.pc.counter0_divisor(), 65536u);
  // Mode 3 from switch-on: the count runs down by two in each half period.
  EXPECT_EQ(b.latch_at(1), 65534);
  EXPECT_EQ(b.latch_at(32767), 2);
  EXPECT_EQ(b.latch_at(32768), 0);
  EXPECT_EQ(b.latch_at(32769), 65534);
  b.program(0);
  EXPECT_EQ(b.pc.counter0_divisor(), 65536u);
  b.program(kReload);
  EXPECT_EQ(b.pc.counter0_divisor(), kReload);
}

TEST(Counter0, TicksFallAtLoadPlusMultiplesOfTheReload) {
  TimerBench b;
  b.install();
  const int64_t t0 = b.program(kReload);
  b.pc.idle_until(t0 + 3 * kReload + 10);
  EXPECT_EQ(b.calls, (std::vector<int64_t>{t0 + 1000, t0 + 2000, t0 + 3000}));
  EXPECT_EQ(b.pc.tick_counts().late, 0u);
  EXPECT_EQ(b.pc.tick_counts().dropped, 0u);
}

TEST(Counter0, HandlerRunsWithInterruptsDisabledAndIretRestoresThem) {
  TimerBench b;
  bool flag_inside = true;
  struct Probe {
    Pc* pc;
    bool* flag;
  } probe{&b.pc, &flag_inside};
  b.pc.set_vector8(InterruptVector{[](void* c) {
                                     auto* p = static_cast<Probe*>(c);
                                     *p->flag = p->pc->interrupts_enabled();
                                     p->pc->outb(0x20, 0x20);
                                   },
                                   &probe});
  const int64_t t0 = b.program(kReload);
  b.pc.idle_until(t0 + kReload);
  EXPECT_FALSE(flag_inside);
  EXPECT_TRUE(b.pc.interrupts_enabled());
}

TEST(Interrupts, TicksWhileDisabledLeaveOnePendingTakenAtSti) {
  TimerBench b;
  b.install();
  const int64_t t0 = b.program(kReload);
  b.pc.cli();
  b.host.now = t0 + 3 * kReload + 50;  // three deadlines pass with the flag clear
  b.pc.inb(0x61);
  EXPECT_TRUE(b.calls.empty());
  b.pc.sti();
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(b.calls[0], t0 + 3 * kReload + 51);
  EXPECT_EQ(b.pc.tick_counts().dropped, 2u);
  // The next one keeps the schedule.
  b.pc.idle_until(t0 + 4 * kReload);
  ASSERT_EQ(b.calls.size(), 2u);
  EXPECT_EQ(b.calls[1], t0 + 4 * kReload);
}

TEST(Interrupts, NoSecondTickUntilTheHandlerSendsEoi) {
  TimerBench b;
  b.install();
  b.send_eoi = false;
  const int64_t t0 = b.program(kReload);
  b.pc.idle_until(t0 + 3 * kReload + 10);
  EXPECT_EQ(b.calls.size(), 1u);  // one in service, one requested, one lost
  b.send_eoi = true;
  b.pc.outb(0x20, 0x20);  // the foreground ends the one in service
  EXPECT_EQ(b.calls.size(), 2u);
  b.pc.idle_until(t0 + 4 * kReload);
  EXPECT_EQ(b.calls.size(), 3u);
}

TEST(Interrupts, TickObserverHearsEveryDeliveredTickWithItsDeadline) {
  TimerBench b;
  b.install();
  struct Taken final : TickObserver {
    std::vector<std::pair<int64_t, int64_t>> ticks;  // (deadline, taken)
    void tick_taken(int64_t deadline, int64_t taken) override {
      ticks.emplace_back(deadline, taken);
    }
  } observer;
  b.pc.set_tick_observer(&observer);
  const int64_t t0 = b.program(kReload);
  b.pc.idle_until(t0 + kReload);
  b.host.now = t0 + 2 * kReload + 6;
  b.pc.inb(0x61);
  EXPECT_EQ(observer.ticks,
            (std::vector<std::pair<int64_t, int64_t>>{{t0 + kReload, t0 + kReload},
                                                      {t0 + 2 * kReload, t0 + 2 * kReload + 7}}));
}

TEST(Interrupts, MaskedIrq0IsHeldUntilUnmasked) {
  TimerBench b;
  b.install();
  const int64_t t0 = b.program(kReload);
  b.pc.outb(0x21, static_cast<uint8_t>(b.pc.inb(0x21) | 1));
  b.pc.idle_until(t0 + kReload + 5);
  EXPECT_TRUE(b.calls.empty());
  b.pc.outb(0x21, static_cast<uint8_t>(b.pc.inb(0x21) & ~1));
  EXPECT_EQ(b.calls.size(), 1u);
}

TEST(Halt, WaitsForTheNextTickAndReturnsAtOnceWhenDisabled) {
  TimerBench b;
  b.install();
  const int64_t t0 = b.program(kReload);
  b.pc.halt();
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(b.calls[0], t0 + kReload);
  b.pc.cli();
  const int64_t before = b.pc.now();
  b.pc.halt();
  EXPECT_EQ(b.pc.now(), before);
  EXPECT_EQ(b.calls.size(), 1u);
}

TEST(Vector8, StartsWithTheBiosRoutineAndTakesTheProgramsHandler) {
  TimerBench b;
  const InterruptVector bios = b.pc.get_vector8();
  ASSERT_NE(bios.routine, nullptr);
  b.install();
  EXPECT_NE(b.pc.get_vector8(), bios);
  b.pc.set_vector8(bios);
  EXPECT_EQ(b.pc.get_vector8(), bios);
}

}  // namespace
}  // namespace torvak::test
