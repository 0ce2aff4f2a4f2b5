// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/line_follower.h"

namespace torvak {

LineFollower::LineFollower(LineSink& sink, FollowPace pace)
    : sink_(sink), pace_(pace), thread_([this] { run(); }) {}

LineFollower::~LineFollower() {
  store(kStop, 0);
  thread_.join();
}

void LineFollower::lines_changed(int64_t /*cycles*/, LatchLines lines) {
  if ((wanted_.load(std::memory_order_relaxed) & kHeld) != 0) return;
  const uint32_t bits = (lines.carrier ? kCarrier : 0) | (lines.transmit ? kTransmit : 0);
  store(bits, (kCarrier | kTransmit) & ~bits);
  if (pace_ != FollowPace::kLockStep) return;
  std::unique_lock lock(applied_mutex_);
  applied_changed_.wait(lock, [this] {
    return !paced_ || applied_ == wanted_.load(std::memory_order_acquire) ||
           (applied_ & kStop) != 0;
  });
}

void LineFollower::stop_pacing() {
  {
    const std::lock_guard lock(applied_mutex_);
    paced_ = false;
  }
  applied_changed_.notify_all();
}

void LineFollower::hold_receive() { store(kHeld, 0); }

void LineFollower::store(uint32_t set, uint32_t clear) {
  uint32_t now = wanted_.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = ((now | set) & ~clear) + kCount;
  } while (!wanted_.compare_exchange_weak(now, next, std::memory_order_release,
                                          std::memory_order_relaxed));
  wanted_.notify_one();
}

bool LineFollower::wait_until_applied(std::chrono::milliseconds limit) {
  std::unique_lock lock(applied_mutex_);
  const auto caught_up = [this] {
    const uint32_t wanted = wanted_.load(std::memory_order_acquire);
    return applied_ == wanted || (applied_ & kStop) != 0;
  };
  if (limit == std::chrono::milliseconds::max()) {
    applied_changed_.wait(lock, caught_up);
    return true;
  }
  return applied_changed_.wait_for(lock, limit, caught_up);
}

void LineFollower::run() {
  uint32_t seen = 0;
  LatchLines followed{};
  for (;;) {
    wanted_.wait(seen, std::memory_order_acquire);
    seen = wanted_.load(std::memory_order_acquire);
    LatchLines lines{};
    if ((seen & kHeld) == 0) {
      lines.carrier = (seen & kCarrier) != 0;
      lines.transmit = (seen & kTransmit) != 0;
    }
    if (lines != followed) {
      sink_.follow(lines);
      followed = lines;
    }
    {
      const std::lock_guard lock(applied_mutex_);
      applied_ = seen;
    }
    applied_changed_.notify_all();
    if ((seen & kStop) != 0) return;
  }
}

}  // namespace torvak
