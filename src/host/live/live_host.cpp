#include "host/live/live_host.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <chrono>
#include <limits>

namespace torvak {

int64_t LiveHost::advance(int64_t /*cycles*/) { return clock_.now(); }

void LiveHost::idle_until(int64_t deadline) {
  if (deadline <= clock_.now()) return;
  // steady_clock is CLOCK_MONOTONIC: this is an absolute-deadline sleep on it.
  const std::chrono::steady_clock::time_point until{
      std::chrono::nanoseconds(clock_.nanos_at(deadline))};
  bool woken = false;
  {
    std::unique_lock lock(mutex_);
    woken = wake_up_.wait_until(lock, until, [this] { return woken_; });
    woken_ = false;
  }
  if (woken && pc_ != nullptr) pc_->wake_host_at(clock_.now());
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

  if (frames_ == nullptr) return std::numeric_limits<int64_t>::max();
  const int64_t now = clock_.now();
  if (now >= next_frame_) {
    Frame& frame = frames_->back();
    pc.snapshot_rgb(frame.pixels);
    frame.width = pc.screen_width();
    frame.height = pc.screen_height();
    frames_->publish();
    next_frame_ = now + kFramePeriodCycles;
  }
  return next_frame_;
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

bool tune_for_ticks() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  param.sched_priority = 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace torvak
