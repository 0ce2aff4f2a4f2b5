// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's one clock and what falls due on it, between operations.
//
// An operation spends its cost (the host moves the clock), does its work at the time
// that gives, then settles what has fallen due, in this order:
//   1. the host's service call, once the time it asked for has come;
//   2. counter 0's output pulses up to now, each raised on IRQ 0; after a late clock
//      at most kCatchUpTicks run back to back, and the ones beyond are dropped;
//   3. IRQ 0 taken to vector 8 while the interrupt flag is set and the controller
//      offers it (the handler runs with the flag clear, its own operations included).
// Idling lets time pass to the next event: counter 0's next pulse or the host's
// service call, whichever comes first.
//
// On a host with a real clock, a tick handler runs on virtual time while nothing on
// the port bus needs real time (see Host::real_clock); a host that lets the PC's clock
// trail its own has the whole PC on virtual time, held behind the host's clock
// (see Host::clock_trail). A host whose clock sums the
// costs (simulation) hears them only before its service calls and idle waits, so that
// an operation is a few instructions (see Host::clock_sums_costs).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/pc.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"

namespace torvak {

class Scheduler final : public CounterOutput {
 public:
  static constexpr int64_t kNever = Pit::kNever;
  // Ticks missed by a late clock that are still run back to back, at one delivery. A
  // clock that trails the host's takes each tick at its deadline and so never misses one;
  // only a host later than the trail allows makes it jump, and the bound then applies.
  static constexpr int kCatchUpTicks = 8;

  // `bios_timer`: vector 8 as the BIOS leaves it. Takes counter 0's output.
  Scheduler(Pc& pc, Host& host, Pit& pit, Pic& pic, const PortBus& bus, InterruptVector bios_timer);

  // An operation costing `cost` cycles: spends it, runs `work` at the time that gives,
  // settles, and returns what `work` returned.
  template <typename Work>
  auto op(int64_t cost, Work&& work) {
    spend(cost);
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
      work();
      settle();
    } else {
      auto result = work();
      settle();
      return result;
    }
  }
  // An operation that only takes its time.
  void op(int64_t cost) {
    spend(cost);
    settle();
  }
  // A further step inside one operation (no interrupt is taken before it settles).
  void spend(int64_t cycles) {
    if (keeps_time_ || on_virtual_time_) {
      now_ += cycles;
      return;
    }
    spend_on_host(cycles);
  }
  int64_t now() const { return now_; }

  bool interrupts_enabled() const { return interrupt_flag_; }
  void set_interrupts(bool enabled) { interrupt_flag_ = enabled; }
  InterruptVector vector8() const { return vector8_; }
  void set_vector8(InterruptVector vector) { vector8_ = vector; }

  // Lets time pass to the next event or `limit`, whichever is first, then has the host
  // deliver what it has (however the wait ended) and settles.
  void idle(int64_t limit);
  // Idles until `cycles`; gives up early when nothing at all is left to happen.
  void idle_until(int64_t cycles);
  // HLT: with the interrupt flag set, idles until a tick has been taken or the next
  // deadline has passed (a tick held off by the controller does not hang it).
  void halt();

  // From any thread: the host's service call at or before `cycles`.
  void wake_host_at(int64_t cycles);
  int64_t next_tick() const { return next_tick_; }
  Pc::TickCounts tick_counts() const { return counts_; }
  void set_tick_observer(TickObserver* observer) { observer_ = observer; }

  // Counter 0 was loaded or stopped: its pulses start again from there.
  void counter_changed(int64_t now) override;

 private:
  void settle() {
    if (now_ >= service_at_.load(std::memory_order_relaxed)) call_service();
    if (now_ >= next_tick_ && !raising_) raise_ticks();
    deliver();
  }
  void deliver() {
    while (interrupt_flag_ && pic_.ready()) take_tick();
  }
  void spend_on_host(int64_t cycles);
  // A trailing clock: towards `target`, but not past the host's clock `host_now`, and not
  // further behind it than the trail.
  void trail_host(int64_t host_now, int64_t target) {
    now_ = std::max({now_, std::min(target, host_now), host_now - trail_});
  }
  // Brings a host whose clock sums the costs up to now.
  void hand_costs_to_host();
  void call_service();
  void raise_ticks();
  void take_tick();
  int64_t next_event() const { return std::min(next_tick_, service_at_.load()); }

  Pc& pc_;
  Host& host_;
  Pit& pit_;
  Pic& pic_;
  const PortBus& bus_;

  int64_t now_ = 0;
  const bool keeps_time_;         // the host's clock sums the costs: counted here
  const int64_t trail_;           // > 0: the clock trails the host's by up to this
  int64_t host_now_ = 0;          // the time the host was last handed
  bool on_virtual_time_ = false;  // inside a tick handler run on virtual time
  // The clock never runs back behind the end of a handler run on virtual time.
  int64_t clock_floor_ = std::numeric_limits<int64_t>::min();

  bool interrupt_flag_ = true;
  InterruptVector vector8_;
  int64_t next_tick_ = kNever;  // deadline of counter 0's next output pulse
  int64_t requested_tick_ = 0;  // deadline of the pulse held in the request register
  bool raising_ = false;        // inside raise_ticks: handlers' own operations leave ticks to it
  Pc::TickCounts counts_;
  TickObserver* observer_ = nullptr;

  std::atomic<int64_t> service_at_{0};
  bool in_service_ = false;
};

}  // namespace torvak
