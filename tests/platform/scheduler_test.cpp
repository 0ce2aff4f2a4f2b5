// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler: catch-up after a late clock and the ticks it drops, idling to the next
// event, the next tick's deadline for hosts, and a tick handler on virtual time when
// the host's clock is real and nothing on the ports needs real time.
#include "platform/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/pc.h"
#include "timer_bench.h"

namespace torvak::test {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

TEST(CatchUp, ALateClockRunsAtMostEightMissedTicksBackToBackAndDropsTheRest) {
  struct Case {
    int64_t late_periods;
    uint64_t delivered;
    uint64_t dropped;
    uint64_t late;  // taken more than a period after their deadline
  } cases[] = {{1, 1, 0, 0}, {8, 8, 0, 7}, {9, 8, 1, 8}, {20, 8, 12, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late_periods);
    TimerBench b;
    b.install();
    const int64_t t0 = b.program(kReload);
    b.host.late_by = c.late_periods * kReload;
    b.pc.inb(0x61);  // this operation ends that many periods late
    const Pc::TickCounts counts = b.pc.tick_counts();
    EXPECT_EQ(b.calls.size(), c.delivered);
    EXPECT_EQ(counts.delivered, c.delivered);
    EXPECT_EQ(counts.dropped, c.dropped);
    EXPECT_EQ(counts.late, c.late);
    EXPECT_GE(counts.lateness_max, (c.late_periods - 1) * static_cast<int64_t>(kReload));
    // After the burst the schedule is where it always was.
    EXPECT_EQ(b.pc.next_tick_deadline(), t0 + (c.late_periods + 1) * kReload);
    b.pc.idle_until(t0 + (c.late_periods + 1) * kReload);
    ASSERT_EQ(b.calls.size(), c.delivered + 1);
    EXPECT_EQ(b.calls.back(), t0 + (c.late_periods + 1) * kReload);
  }
}

TEST(NextTickDeadline, FollowsCounter0AndIsNeverWhileItIsStopped) {
  TimerBench b;
  EXPECT_EQ(b.pc.next_tick_deadline(), 65536);  // the BIOS tick from switch-on
  b.install();
  const int64_t t0 = b.program(kReload);
  EXPECT_EQ(b.pc.next_tick_deadline(), t0 + kReload);
  b.pc.idle_until(t0 + kReload - 1);
  EXPECT_EQ(b.pc.next_tick_deadline(), t0 + kReload);
  EXPECT_TRUE(b.calls.empty());
  b.pc.idle_until(t0 + kReload + 1);
  EXPECT_EQ(b.pc.next_tick_deadline(), t0 + 2 * kReload);
  // A tick held pending while interrupts are off is no longer ahead.
  b.pc.cli();
  b.host.now = t0 + 2 * kReload;
  b.pc.inb(0x61);
  EXPECT_EQ(b.pc.next_tick_deadline(), t0 + 3 * kReload);
  b.pc.sti();
  b.pc.outb(0x43, 0x34);
  EXPECT_EQ(b.pc.next_tick_deadline(), kNever);
}

// A host that asks to be served at `service_at` and notes when it is.
struct ServiceHost final : Host {
  int64_t now = 0;
  int64_t service_at = kNever;
  bool clock_stuck = false;  // idling moves nothing
  std::vector<int64_t> served;
  int64_t advance(int64_t cycles) override { return now += cycles; }
  void idle_until(int64_t deadline) override {
    if (!clock_stuck) now = std::max(now, deadline);
  }
  int64_t service(Pc&) override {
    served.push_back(now);
    return now >= service_at ? kNever : service_at;
  }
};

TEST(Idle, AnEmptyKeyboardTestWaitsForTheEarlierOfTheTickAndTheHostsCall) {
  struct Case {
    int64_t service_at;
    int64_t idled_to;
  } cases[] = {{30000, 30000}, {65535, 65535}, {65536, 65536}, {70000, 65536}};
  for (const Case& c : cases) {
    TempDir dir;
    ServiceHost host;
    host.service_at = c.service_at;
    Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
    EXPECT_FALSE(pc.key_waiting());
    EXPECT_EQ(pc.now(), c.idled_to) << c.service_at;
    EXPECT_EQ(host.served.back(), c.idled_to) << c.service_at;
  }
}

TEST(Idle, WaitingEndsWhenNothingIsLeftToHappen) {
  TempDir dir;
  ServiceHost host;
  host.clock_stuck = true;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
  pc.outb(0x43, 0x34);  // counter 0 stopped: no tick, and the host wants no call
  pc.idle_until(1'000'000);
  EXPECT_EQ(pc.now(), 1);
}

// A host on a real clock that a test sets: it stands still, or moves `step` at each
// reading.
struct RealClockHost final : Host {
  int64_t now = 0;
  int64_t step = 0;
  int64_t advance(int64_t) override { return now += step; }
  void idle_until(int64_t deadline) override { now = std::max(now, deadline); }
  int64_t service(Pc&) override { return kNever; }
  bool real_clock() const override { return true; }
};

struct Converter final : LptDevice {
  bool real = false;
  void data_written(int64_t, uint8_t) override {}
  uint8_t status(int64_t) override { return 0x7F; }
  bool needs_real_time() const override { return real; }
};

// A handler that makes four operations and notes the time before each and at its end.
struct TimedHandler {
  Pc* pc = nullptr;
  std::vector<int64_t> times;
  static void run(void* context) {
    auto* self = static_cast<TimedHandler*>(context);
    if (!self->times.empty()) return;  // the first tick only
    Pc& pc = *self->pc;
    self->times.push_back(pc.now());
    pc.outb(0x20, 0x20);
    for (int i = 0; i < 3; ++i) {
      self->times.push_back(pc.now());
      pc.inb(0x379);
    }
    self->times.push_back(pc.now());
  }
};

TEST(HandlerTime, VirtualFromTheTicksTimeUnlessADeviceNeedsRealTime) {
  constexpr int64_t kStep = 5000;      // a real clock that moves far at every reading
  constexpr int64_t kTaken = 100'000;  // where the real clock reads when the tick is taken
  struct Case {
    bool real_device;
    int64_t step;
    std::vector<int64_t> after_taken;  // the handler's times
  } cases[] = {
      {false, 0, {0, 1, 2, 3, 4}},  // the operations' costs, whatever the real clock does
      {false, kStep, {0, 1, 2, 3, 4}},
      {true, 0, {0, 0, 0, 0, 0}},  // a real port: the real clock
      {true, kStep, {0, kStep, 2 * kStep, 3 * kStep, 4 * kStep}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "real device " << c.real_device << ", step " << c.step);
    TempDir dir;
    RealClockHost host;
    Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
    Converter converter;
    converter.real = c.real_device;
    pc.plug_lpt(&converter);
    TimedHandler handler{&pc, {}};
    pc.set_vector8(InterruptVector{&TimedHandler::run, &handler});
    host.step = c.step;
    host.now = kTaken - c.step;
    pc.inb(0x61);  // past the BIOS tick at 65536: taken at kTaken
    std::vector<int64_t> after_taken;
    for (const int64_t t : handler.times) after_taken.push_back(t - kTaken);
    EXPECT_EQ(after_taken, c.after_taken);
  }
}

TEST(HandlerTime, TheClockStandsAfterAVirtualHandlerUntilTheRealOneCatchesUp) {
  TempDir dir;
  RealClockHost host;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
  Converter converter;
  pc.plug_lpt(&converter);
  TimedHandler handler{&pc, {}};
  pc.set_vector8(InterruptVector{&TimedHandler::run, &handler});
  host.now = 65536;
  pc.inb(0x61);
  ASSERT_EQ(handler.times.back(), 65536 + 4);
  pc.inb(0x61);  // the real clock still reads 65536: time does not run back
  EXPECT_EQ(pc.now(), 65536 + 4);
  host.now = 65536 + 10;
  pc.inb(0x61);
  EXPECT_EQ(pc.now(), 65536 + 10);
}

// A host on a real clock that a test sets, which lets the PC's clock trail its own by
// `trail`; idling sleeps until the deadline (its clock moves there, unless it is past).
struct TrailingHost final : Host {
  int64_t now = 0;
  int64_t trail = 0;
  int64_t advance(int64_t) override { return now; }
  void idle_until(int64_t deadline) override { now = std::max(now, deadline); }
  int64_t service(Pc&) override { return kNever; }
  bool real_clock() const override { return true; }
  int64_t clock_trail() const override { return trail; }
};

// A PC on that host with counter 0 at kReload and a handler that notes each tick's time.
struct TrailingBench {
  TempDir dir;
  TrailingHost host;
  std::vector<int64_t> calls;
  std::unique_ptr<Pc> pc;
  int64_t loaded = 0;  // when the counter took its reload

  explicit TrailingBench(int64_t trail) {
    host.trail = trail;
    pc = std::make_unique<Pc>(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
    pc->set_vector8(InterruptVector{&TrailingBench::handler, this});
    host.now = 1000;  // room for the set-up's costs
    pc->outb(0x43, 0x34);
    pc->outb(0x40, kReload & 0xFF);
    pc->outb(0x40, kReload >> 8);
    loaded = pc->now();
  }
  static void handler(void* context) {
    auto* self = static_cast<TrailingBench*>(context);
    self->calls.push_back(self->pc->now());
    self->pc->outb(0x20, 0x20);
  }
};

TEST(Trail, TheClockTakesEachTickAtItsDeadlineBehindTheHostsAndNeverPassesIt) {
  TrailingBench b(100 * kReload);
  EXPECT_EQ(b.loaded, 3);  // the costs of three port writes, not the host's clock
  b.host.now = 1000 + 20 * kReload;
  // The program idles from event to event: twenty ticks, each at its own deadline.
  while (b.calls.size() < 20) {
    b.pc->idle_until(b.pc->next_tick_deadline());
    ASSERT_LE(b.pc->now(), b.host.now);
  }
  for (size_t i = 0; i < b.calls.size(); ++i) {
    EXPECT_EQ(b.calls[i], b.loaded + static_cast<int64_t>(i + 1) * kReload) << i;
  }
  const Pc::TickCounts counts = b.pc->tick_counts();
  EXPECT_EQ(counts.late, 0u);
  EXPECT_EQ(counts.dropped, 0u);
  EXPECT_EQ(counts.lateness_max, 0);
  // Operations move the clock by their costs, up to the host's clock and no further.
  for (int i = 0; i < 2000; ++i) b.pc->inb(0x61);
  EXPECT_EQ(b.pc->now(), b.host.now);
  EXPECT_EQ(b.calls.size(), 20u);
}

TEST(Trail, FurtherBehindThanTheTrailTheClockJumpsAndTheCatchUpBoundDropsTicks) {
  TrailingBench b(10 * kReload);
  b.host.now = b.loaded + 50 * kReload + kReload / 2;
  b.pc->inb(0x61);  // 40 periods behind the trail's end: the bound's ticks, the rest dropped
  // Where the trail ends, and the bound's handlers after it.
  EXPECT_EQ(b.pc->now(), b.host.now - 10 * kReload + Scheduler::kCatchUpTicks);
  EXPECT_EQ(b.calls.size(), static_cast<size_t>(Scheduler::kCatchUpTicks));
  EXPECT_EQ(b.pc->tick_counts().dropped, 40u - Scheduler::kCatchUpTicks);
  // Within the trail again, each tick at its deadline up to the host's clock.
  const size_t before = b.calls.size();
  b.pc->idle_until(b.host.now);
  EXPECT_EQ(b.calls.size(), before + 10);
  EXPECT_EQ(b.calls.back(), b.loaded + 50 * kReload);
}

}  // namespace
}  // namespace torvak::test
