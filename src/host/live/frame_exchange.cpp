// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/frame_exchange.h"

#include <utility>

namespace torvak {

FrameExchange::FrameExchange() {
  for (Frame& frame : slots_) frame.pixels.reserve(kLargestFrame);
}

void FrameExchange::publish() {
  std::lock_guard lock(mutex_);
  hand_over();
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
}

const Frame* FrameExchange::take() {
  std::lock_guard lock(mutex_);
  if (!fresh_) return nullptr;
  std::swap(front_, ready_);
  fresh_ = false;
  return &slots_[front_];
}

}  // namespace torvak
