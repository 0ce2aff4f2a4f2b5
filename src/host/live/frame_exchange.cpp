// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/frame_exchange.h"

#include <utility>

namespace torvak {

FrameExchange::FrameExchange() {
  for (Frame& frame : slots_) frame.pixels.reserve(kLargestFrame);
}

void FrameExchange::publish() {
  {
    std::lock_guard lock(mutex_);
    hand_over();
  }
  publishing_.notify_all();
}

void FrameExchange::hand_over() {
  // A frame the window never took: what it changed is still to be shown.
  Frame& skipped = slots_[ready_];
  Frame& next = slots_[back_];
  if (fresh_) {
    if (skipped.width == next.width && skipped.height == next.height) {
      next.changed.merge(skipped.changed);
    } else {
      next.changed = DirtyRegion::whole(next.width, next.height);
    }
  }
  std::swap(back_, ready_);
  published_ = ready_;
  fresh_ = true;
  ++publish_count_;
}

const Frame* FrameExchange::take() {
  std::lock_guard lock(mutex_);
  if (!fresh_) return nullptr;
  std::swap(front_, ready_);
  fresh_ = false;
  return &slots_[front_];
}

uint64_t FrameExchange::wait_for_publish(uint64_t seen) {
  std::unique_lock lock(mutex_);
  publishing_.wait(lock, [&] { return stopped_ || publish_count_ > seen; });
  return stopped_ ? 0 : publish_count_;
}

void FrameExchange::stop_waiting() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  publishing_.notify_all();
}

}  // namespace torvak
