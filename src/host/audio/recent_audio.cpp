// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/recent_audio.h"

namespace torvak {

void RecentAudio::add(std::span<const float> samples) {
  int64_t at = added_.load(std::memory_order_relaxed);
  const int64_t end = at + static_cast<int64_t>(samples.size());
  // Announced first: a reader that sees one of the new values also sees this.
  writing_.store(end, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (const float s : samples) {
    samples_[static_cast<size_t>(at++ % static_cast<int64_t>(kCapacity))].store(
        s, std::memory_order_relaxed);
  }
  added_.store(end, std::memory_order_release);
}

bool RecentAudio::copy(int64_t end, std::span<float> out) const {
  const auto count = static_cast<int64_t>(out.size());
  const int64_t start = end - count;
  if (start < 0 || count > static_cast<int64_t>(kCapacity) || end > added()) return false;
  for (int64_t i = 0; i < count; ++i) {
    out[static_cast<size_t>(i)] =
        samples_[static_cast<size_t>((start + i) % static_cast<int64_t>(kCapacity))].load(
            std::memory_order_relaxed);
  }
  // Still held if the writer had not begun on the first of them again.
  std::atomic_thread_fence(std::memory_order_acquire);
  return writing_.load(std::memory_order_relaxed) - start <= static_cast<int64_t>(kCapacity);
}

}  // namespace torvak
