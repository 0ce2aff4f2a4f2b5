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

void LiveHost::idle_until(int64_t deadline) {
  for (;;) {
    const int64_t now = clock_.now();
    // The screen is copied while the program idles and there is room before its next
    // event, so that the copy does not delay a tick.
    const bool frames = frames_ != nullptr && pc_ != nullptr;
    const bool frame_due = frames && now >= next_frame_;
    if (frame_due && deadline - now > frame_cost_ + kFrameRoom) {
      take_frame(*pc_, now);
      continue;
    }
    if (now >= deadline) return;
    const int64_t awake = awake_cycles_.load();
    if (deadline - now <= awake) {
      while (clock_.now() < deadline) {
      }
      return;
    }
    const int64_t wake_at =
        frames && !frame_due && next_frame_ < deadline - awake ? next_frame_ : deadline - awake;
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
  pc.snapshot_rgb(frame.pixels);
  frame.width = pc.screen_width();
  frame.height = pc.screen_height();
  // An unchanged screen is not handed over, and the copies slow down while it stays
  // unchanged (a key brings them back at once).
  const Frame* last = frames_->last_published();
  if (last == nullptr || frame.width != last->width || frame.height != last->height ||
      frame.pixels != last->pixels) {
    frames_->publish();
    frame_interval_ = kFramePeriodCycles;
  } else {
    frame_interval_ = std::min(2 * frame_interval_, kSlowestFrameCycles);
  }
  // A falling peak: one quick copy does not make the next one look cheap.
  frame_cost_ = std::max(clock_.now() - now, frame_cost_ - frame_cost_ / 8);
  next_frame_ = now + frame_interval_;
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
  if (count > 0) {
    // What the key changes on the screen is shown at the next idle moment.
    next_frame_ = std::min(next_frame_, clock_.now());
    frame_interval_ = kFramePeriodCycles;
  }

  if (frames_ == nullptr) return std::numeric_limits<int64_t>::max();
  // A program that never idles long enough still gets a frame now and then: in room
  // before the next tick, or else just after a tick, when the most time is left; never
  // while interrupts are off, which is where the tick handler itself runs.
  const int64_t now = clock_.now();
  if (now >= next_frame_ + kFrameOverdue) {
    const int64_t next_tick = pc.next_tick_deadline();
    const bool room =
        next_tick - now > frame_cost_ + kFrameRoom || (after_tick_ != 0 && now >= after_tick_);
    if (room && pc.interrupts_enabled()) {
      after_tick_ = 0;
      take_frame(pc, now);
    } else {
      // With counter 0 stopped there is no tick to keep clear of.
      const bool stopped = next_tick == std::numeric_limits<int64_t>::max();
      after_tick_ = (stopped ? now : std::max(next_tick, now)) + kAfterTick;
      return after_tick_;
    }
  }
  return next_frame_ + kFrameOverdue;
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
