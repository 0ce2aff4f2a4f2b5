// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/strength_timeline.h"

#include <algorithm>
#include <cmath>

namespace torvak {

void StrengthTimeline::begin(int64_t cycles) {
  next_ = std::max<int64_t>(cycles, 0) / kSlotCycles;
  begun_ = true;
  first_.store(next_, std::memory_order_relaxed);
  published_.store(next_, std::memory_order_release);
}

void StrengthTimeline::hold_until(double cycles, float value) {
  if (!begun_ || !(cycles > 0)) return;
  const auto end = static_cast<int64_t>(std::ceil(cycles / static_cast<double>(kSlotCycles)));
  if (end <= next_) return;
  next_ = std::max(next_, end - static_cast<int64_t>(kSlots));
  for (; next_ < end; ++next_) {
    slots_[static_cast<size_t>(next_) % kSlots].store(value, std::memory_order_relaxed);
  }
  published_.store(next_, std::memory_order_release);
}

void StrengthTimeline::end() { ended_.store(true, std::memory_order_release); }

float StrengthTimeline::at(int64_t cycles) const {
  const int64_t slot = std::max<int64_t>(cycles, 0) / kSlotCycles;
  // The end is read first: once it is set, the published count is the final one.
  const bool ended = ended_.load(std::memory_order_acquire);
  const int64_t published = published_.load(std::memory_order_acquire);
  if (slot < first_.load(std::memory_order_relaxed)) return 0.0f;
  if (slot < published) {
    return slots_[static_cast<size_t>(slot) % kSlots].load(std::memory_order_relaxed);
  }
  if (ended || published == first_.load(std::memory_order_relaxed)) {
    return 0.0f;
  }
  return slots_[static_cast<size_t>(published - 1) % kSlots].load(std::memory_order_relaxed);
}

}  // namespace torvak
