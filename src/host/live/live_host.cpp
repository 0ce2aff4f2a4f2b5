#include "host/live/live_host.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "host/live/station_status.h"

namespace torvak {

LiveHost::LiveHost(FrameExchange* frames) : frames_(frames) {}

int64_t LiveHost::now() {
  now_ = std::max(now_, clock_.now());
  return now_;
}

int64_t LiveHost::advance(int64_t cycles) {
  if (virtual_time_with_interrupts_off_ && pc_ != nullptr && !pc_->interrupts_enabled()) {
    now_ += cycles;
    return now_;
  }
  return now();
}

int64_t LiveHost::next_tick(int64_t now) const {
  // A tick time long past without a tick taken since: the timer has stopped.
  return next_tick_ != kNoTick && next_tick_ + kAfterTickCycles > now ? next_tick_ : kNoTick;
}

FrameDecision LiveHost::frame_decision(int64_t now, bool program_idle) const {
  FrameMoment moment;
  moment.now = now;
  moment.next_tick = next_tick(now);
  moment.last_copy = last_copy_;
  moment.copy_cost = copy_cost_;
  moment.key_since_copy = key_since_copy_;
  moment.changed_at_last_copy = changed_at_last_copy_;
  moment.program_idle = program_idle;
  return decide_frame_copy(moment);
}

void LiveHost::idle_until(int64_t deadline) {
  const bool frames = frames_ != nullptr && pc_ != nullptr;
  for (;;) {
    const int64_t at = now();
    int64_t wake_at = deadline;
    if (frames) {
      const FrameDecision decision = frame_decision(at, true);
      if (decision.copy_now) {
        take_frame(*pc_, at);
        continue;
      }
      wake_at = std::min(wake_at, decision.next_look);
    }
    if (at >= deadline) return;
    // steady_clock is CLOCK_MONOTONIC: an absolute-deadline sleep on it.
    const std::chrono::steady_clock::time_point until{
        std::chrono::nanoseconds(clock_.nanos_at(wake_at))};
    bool woken = false;
    {
      std::unique_lock lock(mutex_);
      woken = wake_up_.wait_until(lock, until, [this] { return woken_; });
      woken_ = false;
    }
    if (woken) {
      if (pc_ != nullptr) pc_->wake_host_at(now());
      return;
    }
  }
}

void LiveHost::take_frame(Pc& pc, int64_t now) {
  const int64_t started = clock_.now();
  Frame& frame = frames_->back();
  pc.snapshot_rgb(frame.pixels);
  frame.width = pc.screen_width();
  frame.height = pc.screen_height();
  frame.status = program_ != nullptr ? read_station_status(*program_) : StationStatus{};
  // Only a changed screen is handed over, with what changed.
  const Frame* last = frames_->last_published();
  bool changed = true;
  if (last == nullptr || frame.width != last->width || frame.height != last->height) {
    frame.changed = DirtyRegion::whole(frame.width, frame.height);
  } else {
    frame.changed =
        DirtyRegion::between(last->pixels.data(), frame.pixels.data(), frame.width, frame.height);
    changed = !frame.changed.empty() || !(frame.status == last->status);
  }
  if (changed) frames_->publish();
  last_copy_ = now;
  changed_at_last_copy_ = changed;
  key_since_copy_ = false;
  // A falling peak: one quick copy does not make the next one look cheap.
  copy_cost_ = std::max(clock_.now() - started, copy_cost_ - copy_cost_ / 8);
}

int64_t LiveHost::service(Pc& pc) {
  pc_ = &pc;
  std::array<KeyStroke, kKeyQueue> keys;
  size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    for (; count < key_count_; ++count) keys[count] = keys_[(key_head_ + count) % kKeyQueue];
    key_head_ = (key_head_ + count) % kKeyQueue;
    key_count_ = 0;
  }
  for (size_t i = 0; i < count; ++i) pc.push_key(keys[i].character, keys[i].scan_code);
  // What the key changes on the screen is shown at the next idle moment.
  if (count > 0) key_since_copy_ = true;

  if (frames_ == nullptr) return std::numeric_limits<int64_t>::max();
  // A program that never idles long enough still gets a frame now and then, never
  // while interrupts are off, which is where the tick handler itself runs. (An idle
  // program gets its frames in idle_until.)
  const int64_t at = now();
  if (!pc.interrupts_enabled()) return at + kAfterTickCycles;
  FrameDecision decision = frame_decision(at, false);
  if (decision.copy_now) {
    take_frame(pc, at);
    decision = frame_decision(now(), false);
  }
  return decision.next_look;
}

void LiveHost::tick_taken(void* host, int64_t late_cycles) {
  auto* self = static_cast<LiveHost*>(host);
  if (self->pc_ == nullptr) return;
  self->next_tick_ = self->pc_->now() - late_cycles + self->pc_->counter0_divisor();
}

void LiveHost::post_key(KeyStroke key) {
  {
    std::lock_guard lock(mutex_);
    if (key_count_ == kKeyQueue) return;
    keys_[(key_head_ + key_count_) % kKeyQueue] = key;
    ++key_count_;
    woken_ = true;
  }
  wake_up_.notify_one();
}

void LiveHost::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_up_.notify_one();
}

bool tune_for_ticks(bool realtime) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (!realtime) return false;
  sched_param param{};
  param.sched_priority = 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace torvak
