// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scheduler.h"

#include <algorithm>

namespace torvak {

Scheduler::Scheduler(Pc& pc, Host& host, Pit& pit, Pic& pic, const PortBus& bus,
                     InterruptVector bios_timer)
    : pc_(pc),
      host_(host),
      pit_(pit),
      pic_(pic),
      bus_(bus),
      keeps_time_(host.clock_sums_costs()),
      trail_(host.real_clock() ? host.clock_trail() : 0),
      vector8_(bios_timer) {
  pit.connect(0, this);
  next_tick_ = pit.next_edge(now_);
}

void Scheduler::spend_on_host(int64_t cycles) {
  if (trail_ > 0) {
    trail_host(host_.advance(cycles), now_ + cycles);
    return;
  }
  now_ = std::max(host_.advance(cycles), clock_floor_);
}

void Scheduler::hand_costs_to_host() {
  if (keeps_time_ && host_now_ != now_) now_ = host_now_ = host_.advance(now_ - host_now_);
}

void Scheduler::call_service() {
  if (in_service_) return;
  in_service_ = true;
  service_at_.store(kNever);
  hand_costs_to_host();
  const int64_t next = host_.service(pc_);
  in_service_ = false;
  // wake_host_at may have asked for a call meanwhile: keep the earlier time.
  wake_host_at(next);
}

void Scheduler::wake_host_at(int64_t cycles) {
  int64_t current = service_at_.load();
  while (cycles < current && !service_at_.compare_exchange_weak(current, cycles)) {
  }
}

void Scheduler::counter_changed(int64_t now) { next_tick_ = pit_.next_edge(now); }

void Scheduler::raise_ticks() {
  raising_ = true;
  for (int taken = 0; taken < kCatchUpTicks && now_ >= next_tick_; ++taken) {
    const int64_t deadline = next_tick_;
    next_tick_ = pit_.next_edge(deadline);
    if (!pic_.raise_irq0()) {
      ++counts_.dropped;  // the request register holds one only
      continue;
    }
    requested_tick_ = deadline;
    deliver();
  }
  raising_ = false;
  if (now_ >= next_tick_) {
    // Too far behind: skip the rest rather than run a longer burst.
    const int64_t next = pit_.next_edge(now_);
    counts_.dropped += static_cast<uint64_t>((next - next_tick_) / pit_.divisor(0));
    next_tick_ = next;
  }
}

void Scheduler::take_tick() {
  pic_.acknowledge();
  const int64_t late = now_ - requested_tick_;
  ++counts_.delivered;
  if (late > static_cast<int64_t>(pit_.divisor(0))) ++counts_.late;
  counts_.lateness_max = std::max(counts_.lateness_max, late);
  if (observer_ != nullptr) observer_->tick_taken(requested_tick_, now_);
  // A busy wait in the handler on a simulated device needs no real time to pass.
  const bool outermost = !on_virtual_time_;
  if (outermost && host_.real_clock() && !bus_.needs_real_time()) on_virtual_time_ = true;
  // INT clears the interrupt flag; IRET restores it.
  interrupt_flag_ = false;
  if (vector8_.routine != nullptr) vector8_.routine(vector8_.context);
  interrupt_flag_ = true;
  if (outermost && on_virtual_time_) {
    on_virtual_time_ = false;
    clock_floor_ = now_;
  }
}

void Scheduler::idle(int64_t limit) {
  const int64_t until = std::min(next_event(), limit);
  if (until != kNever && until > now_) {
    hand_costs_to_host();
    host_.idle_until(until);
    if (keeps_time_) now_ = host_now_ = host_.advance(0);
    if (trail_ > 0) trail_host(host_.advance(0), until);
  }
  spend(0);
  // The host may have new input for us however the idle ended.
  call_service();
  settle();
}

void Scheduler::idle_until(int64_t cycles) {
  op(0);
  while (now_ < cycles) {
    const int64_t before = now_;
    idle(cycles);
    // A host that cannot move its clock forward (no events at all) ends the wait.
    if (now_ == before && next_event() == kNever) break;
  }
}

void Scheduler::halt() {
  if (!interrupt_flag_) return;
  // Sleep to the next tick; host services on the way do not end the halt.
  const uint64_t before = counts_.delivered;
  const int64_t target = next_tick_;
  while (counts_.delivered == before && now_ < target && target != kNever) idle(target);
}

}  // namespace torvak
