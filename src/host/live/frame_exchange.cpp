#include "host/live/frame_exchange.h"

#include <utility>

namespace torvak {

FrameExchange::FrameExchange() {
  for (Frame& frame : slots_) frame.pixels.reserve(kLargestFrame);
}

void FrameExchange::publish() {
  std::lock_guard lock(mutex_);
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
