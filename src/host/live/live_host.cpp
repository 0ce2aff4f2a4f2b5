// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_host.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace torvak {

LiveHost::LiveHost(FrameExchange* frames) : frames_(frames) {}

int64_t LiveHost::advance(int64_t /*cycles*/) { return clock_.now(); }

FrameDecision LiveHost::frame_decision(const Pc& pc, int64_t now, bool program_idle) const {
  FrameMoment moment;
  moment.now = now;
  moment.next_tick = pc.next_tick_deadline();  // INT64_MAX, kNoTick, while none comes
  moment.last_copy = last_copy_;
  moment.copy_cost = copy_cost_;
  moment.key_since_copy = key_since_copy_;
  moment.changed_at_last_copy = changed_at_last_copy_;
  moment.program_idle = program_idle;
  return decide_frame_copy(moment);
}

void LiveHost::idle_until(int64_t deadline) {
  if (receive_) receive_();
  const bool frames = frames_ != nullptr && pc_ != nullptr;
  for (;;) {
    const int64_t now = clock_.now();
    int64_t wake_at = deadline;
    if (frames) {
      const FrameDecision decision = frame_decision(*pc_, now, true);
      if (decision.copy_now) {
        take_frame(*pc_, now);
        continue;
      }
      wake_at = std::min(wake_at, decision.next_look);
    }
    if (now >= deadline) return;
    const int64_t awake = awake_cycles_.load();
    if (deadline - now <= awake) {
      while (clock_.now() < deadline) {
      }
      return;
    }
    wake_at = std::min(wake_at, deadline - awake);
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
      if (pc_ != nullptr) pc_->wake_host_at(clock_.now());
      return;
    }
  }
}

void LiveHost::take_frame(Pc& pc, int64_t now) {
  Frame& frame = frames_->back();
  const Frame* last = frames_->last_published();
  frame.changed = screen_.copy(pc, frame, last);
  frame.status = status_ ? status_() : StationStatus{};
  // Only a changed screen is handed over, with what changed.
  const bool changed = last == nullptr || !frame.changed.empty() || !(frame.status == last->status);
  if (changed) frames_->publish();
  last_copy_ = now;
  changed_at_last_copy_ = changed;
  key_since_copy_ = false;
  // A falling peak: one quick copy does not make the next one look cheap.
  copy_cost_ = std::max(clock_.now() - now, copy_cost_ - copy_cost_ / 8);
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
  const int64_t now = clock_.now();
  if (!pc.interrupts_enabled()) return now + kAfterTickCycles;
  if (receive_) receive_();
  FrameDecision decision = frame_decision(pc, now, false);
  if (decision.copy_now) {
    take_frame(pc, now);
    decision = frame_decision(pc, clock_.now(), false);
  }
  return decision.next_look;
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
