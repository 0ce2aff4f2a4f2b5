// SPDX-License-Identifier: GPL-3.0-or-later
// The newest second of received audio at the detector's rate, for a display to look at
// while the audio path goes on: one writer (the audio path) and one reader (the
// window's thread), neither waiting for the other. The samples are atomics, so a
// reader racing the writer reads old or new values, never torn ones, and learns
// afterwards whether what it copied was overwritten meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace torvak {

class RecentAudio {
 public:
  static constexpr size_t kCapacity = 8192;

  // The writer's.
  void add(std::span<const float> samples);

  // The reader's. Samples added so far.
  int64_t added() const { return added_.load(std::memory_order_acquire); }
  // Samples [end - out.size(), end) into `out`; false when some of them are not held
  // (not yet added, or already overwritten).
  bool copy(int64_t end, std::span<float> out) const;

 private:
  std::array<std::atomic<float>, kCapacity> samples_{};
  // Samples the writer has begun to write (announced before it overwrites older ones)
  // and samples written.
  std::atomic<int64_t> writing_{0};
  std::atomic<int64_t> added_{0};
};

}  // namespace torvak
