// SPDX-License-Identifier: GPL-3.0-or-later
// Received strengths laid out on the emulated clock, for the status read to look up.
//
// One thread (the audio path) writes slots ahead of the clock; the program's thread
// reads them in the tick handler. A read is a division and a load: no filtering, no
// lock, no allocation. The ring holds 0.88 s; the writer keeps well inside it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace torvak {

class StrengthTimeline {
 public:
  static constexpr int64_t kSlotCycles = 128;  // 107 us
  static constexpr size_t kSlots = 8192;

  // ---- Writer --------------------------------------------------------------------
  // The first slot to be written is the one holding `cycles`.
  void begin(int64_t cycles);
  // Every slot that starts before `cycles` and has not been written yet holds `value`
  // (the strength of the newest audio at or before it). Slots from before the last
  // kSlots are skipped.
  void hold_until(double cycles, float value);
  // No more audio: every slot after the last written reads 0.
  void end();
  bool begun() const { return begun_; }

  // ---- Reader --------------------------------------------------------------------
  // The strength at `cycles`: the slot's, or the newest slot's when the audio for
  // `cycles` has not arrived yet; 0 before the first slot and after the end.
  float at(int64_t cycles) const;
  // The time up to which slots are written (any thread).
  int64_t written_until() const { return published_.load(std::memory_order_acquire) * kSlotCycles; }

 private:
  std::array<std::atomic<float>, kSlots> slots_{};
  std::atomic<int64_t> first_{0};
  std::atomic<int64_t> published_{0};  // slots before this one are written
  std::atomic<bool> ended_{false};
  int64_t next_ = 0;  // the writer's own
  bool begun_ = false;
};

}  // namespace torvak
