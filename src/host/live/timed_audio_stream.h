// SPDX-License-Identifier: GPL-3.0-or-later
// Sound whose changes carry their own emulated time, rendered at their exact sample.
//
// The program's thread posts every change, stamped with its emulated time, over a
// lock-free queue; the audio callback renders them a fixed latency later, each at its
// exact sample, whatever the device's buffer size. The side tone and the audio
// transmitter both play this way (TimedAudioOut puts the stream on a device); each
// brings its own Renderer:
//
//   using Change = ...;                        // has .cycles, packed(), unpacked()
//   void set_next_sample_time(int64_t);        // a start, or a jump after drift
//   int64_t next_sample_time() const;
//   size_t render(std::span<int16_t>, std::span<const Change>);  // changes taken in
//
// Change::packed() is the state a change leaves, so that the stream can carry on
// from the newest state when the queue overflowed and changes were lost.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "host/live/live_clock.h"

namespace torvak {

// The latency a stream needs on a device whose buffers last `buffer_cycles`, when the
// PC's clock trails the host's by up to `pc_trail`: two buffers, 20 ms for the callback's
// jitter, and the trail.
constexpr int64_t timed_audio_latency(int64_t buffer_cycles, int64_t pc_trail) {
  return 2 * buffer_cycles + kTimerInputHz / 50 + pc_trail;
}

template <typename Renderer>
class TimedAudioStream {
 public:
  using Change = typename Renderer::Change;

  // `clock`: the host's, which the audio callback reads.
  explicit TimedAudioStream(const CycleClock& clock) : clock_(clock) {}
  TimedAudioStream(const TimedAudioStream&) = delete;
  TimedAudioStream& operator=(const TimedAudioStream&) = delete;

  // Before the first fill, and again to begin anew (no fill running meanwhile): the
  // renderer, the device's buffer and the latency (at least two buffers and the
  // callback's jitter, and the longest a change can take from its emulated time to its
  // post, so that every change is queued before its sample).
  void start(Renderer renderer, int64_t buffer_cycles, int64_t latency_cycles) {
    renderer_.emplace(std::move(renderer));
    buffer_cycles_ = buffer_cycles;
    latency_cycles_ = latency_cycles;
    pending_count_ = 0;
    started_ = false;
  }
  int64_t latency_cycles() const { return latency_cycles_; }

  // The program's thread (from a port write, possibly in the tick handler): no locks,
  // no allocation.
  void post(const Change& change) {
    latest_.store(change.packed(), std::memory_order_relaxed);
    const size_t written = written_.load(std::memory_order_relaxed);
    if (written - read_.load(std::memory_order_acquire) == kQueue) {
      overflowed_.store(true, std::memory_order_release);
      return;
    }
    queue_[written % kQueue] = change;
    written_.store(written + 1, std::memory_order_release);
  }

  // The audio callback: the next `out.size()` samples.
  void fill(std::span<int16_t> out) {
    const int64_t play_now = clock_.now() - latency_cycles_;
    const int64_t next = renderer_->next_sample_time();
    // Keep the fixed latency: start there, and go back to it when the device's clock
    // has drifted from ours by more than the callback's jitter.
    if (!started_ || next > play_now + latency_cycles_ - buffer_cycles_ ||
        next < play_now - 3 * buffer_cycles_) {
      renderer_->set_next_sample_time(play_now);
      started_ = true;
    }
    take_changes();
    const size_t applied = renderer_->render(out, std::span(pending_.data(), pending_count_));
    std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(applied),
              pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_), pending_.begin());
    pending_count_ -= applied;
  }

 private:
  static constexpr size_t kQueue = 4096;  // a power of two

  void take_changes() {
    const size_t written = written_.load(std::memory_order_acquire);
    size_t read = read_.load(std::memory_order_relaxed);
    for (; read != written && pending_count_ < kQueue; ++read) {
      pending_[pending_count_++] = queue_[read % kQueue];
    }
    read_.store(read, std::memory_order_release);
    if (read == written && overflowed_.exchange(false, std::memory_order_acquire) &&
        pending_count_ < kQueue) {
      // Changes were lost: carry on from the state the sound is in now.
      pending_[pending_count_++] =
          Change::unpacked(renderer_->next_sample_time(), latest_.load(std::memory_order_relaxed));
    }
  }

  const CycleClock& clock_;

  // Producer: the program's thread; consumer: the audio callback.
  std::array<Change, kQueue> queue_{};
  std::atomic<size_t> written_{0};
  std::atomic<size_t> read_{0};
  // When the queue was full: the state the sound ended in, to resume from.
  std::atomic<bool> overflowed_{false};
  std::atomic<uint64_t> latest_{0};

  // The audio callback's own.
  std::optional<Renderer> renderer_;
  std::array<Change, kQueue> pending_{};
  size_t pending_count_ = 0;
  int64_t buffer_cycles_ = 0;
  int64_t latency_cycles_ = 0;
  bool started_ = false;
};

}  // namespace torvak
