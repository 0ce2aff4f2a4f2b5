// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_host.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <limits>

namespace torvak {

namespace {
constexpr int64_t kNoKey = std::numeric_limits<int64_t>::max();
}  // namespace

LiveHost::LiveHost(HostTime& time, FrameExchange* frames, TickPace pace)
    : time_(time), frames_(frames), pace_(pace) {}

int64_t LiveHost::advance(int64_t /*cycles*/) { return time_.now(); }

FrameDecision LiveHost::frame_decision(const Pc& pc, int64_t now, bool program_idle) const {
  FrameMoment moment;
  moment.now = now;
  // In batches no tick is due on the host's clock: a copy never makes one late.
  moment.next_tick = pace_ == TickPace::kOnTime ? pc.next_tick_deadline() : kNoTick;
  moment.last_copy = last_copy_;
  moment.copy_cost = copy_cost_;
  moment.key_since_copy = key_since_copy_;
  moment.changed_at_last_copy = changed_at_last_copy_;
  moment.program_idle = program_idle;
  return decide_frame_copy(moment);
}

void LiveHost::idle_until(int64_t deadline) {
  if (receive_) receive_();
  if (pace_ == TickPace::kOnTime) {
    idle_on_time(deadline);
  } else {
    idle_batched(deadline);
  }
}

void LiveHost::idle_on_time(int64_t deadline) {
  const bool frames = frames_ != nullptr && pc_ != nullptr;
  for (;;) {
    const int64_t now = time_.now();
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
      while (time_.now() < deadline) {
      }
      return;
    }
    wake_at = std::min(wake_at, deadline - awake);
    if (time_.sleep_until(wake_at)) {
      if (pc_ != nullptr) pc_->wake_host_at(time_.now());
      return;
    }
  }
}

// Behind the host's clock the PC goes on at once (the ticks of a batch run back to
// back); caught up, the screen is copied when due and the host sleeps a batch past the
// deadline, or to a frame due before that, so that frames and batches share wake-ups.
void LiveHost::idle_batched(int64_t deadline) {
  int64_t now = time_.now();
  if (now >= deadline) return;
  int64_t wake_at = deadline + kTickBatchCycles;
  if (frames_ != nullptr && pc_ != nullptr) {
    FrameDecision decision = frame_decision(*pc_, now, true);
    if (decision.copy_now) {
      take_frame(*pc_, now);
      now = time_.now();
      if (now >= deadline) return;
      decision = frame_decision(*pc_, now, true);
    }
    wake_at = std::clamp(decision.next_look, deadline, wake_at);
  }
  if (time_.sleep_until(wake_at) && pc_ != nullptr) pc_->wake_host_at(time_.now());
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
  copy_cost_ = std::max(time_.now() - now, copy_cost_ - copy_cost_ / 8);
}

int64_t LiveHost::deliver_keys(Pc& pc, int64_t now) {
  std::array<KeyStroke, kKeyQueue> keys;
  size_t count = 0;
  int64_t next = kNoKey;
  {
    const std::lock_guard lock(keys_mutex_);
    for (; count < key_count_; ++count) {
      const StampedKey& key = keys_[(key_head_ + count) % kKeyQueue];
      if (key.arrived > now) {
        next = key.arrived;
        break;
      }
      keys[count] = key.key;
    }
    key_head_ = (key_head_ + count) % kKeyQueue;
    key_count_ -= count;
  }
  for (size_t i = 0; i < count; ++i) pc.push_key(keys[i].character, keys[i].scan_code);
  // What the key changes on the screen is shown at the next idle moment.
  if (count > 0) key_since_copy_ = true;
  return next;
}

int64_t LiveHost::service(Pc& pc) {
  pc_ = &pc;
  const int64_t next_key = deliver_keys(pc, pc.now());
  if (frames_ == nullptr) return next_key;
  // A program that never idles long enough still gets a frame now and then, never
  // while interrupts are off, which is where the tick handler itself runs. (An idle
  // program gets its frames in idle_until.)
  const int64_t now = time_.now();
  if (!pc.interrupts_enabled()) return std::min(next_key, now + kAfterTickCycles);
  if (receive_) receive_();
  FrameDecision decision = frame_decision(pc, now, false);
  if (decision.copy_now) {
    take_frame(pc, now);
    decision = frame_decision(pc, time_.now(), false);
  }
  return std::min(next_key, decision.next_look);
}

void LiveHost::post_key(KeyStroke key) {
  {
    const std::lock_guard lock(keys_mutex_);
    if (key_count_ == kKeyQueue) return;
    keys_[(key_head_ + key_count_) % kKeyQueue] = StampedKey{key, time_.now()};
    ++key_count_;
  }
  time_.wake();
}

void LiveHost::wake() { time_.wake(); }

bool tune_for_ticks(bool realtime) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (!realtime) return false;
  sched_param param{};
  param.sched_priority = 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace torvak
