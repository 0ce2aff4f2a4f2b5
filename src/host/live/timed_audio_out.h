// SPDX-License-Identifier: GPL-3.0-or-later
// Sound whose changes carry their own emulated time, played at their exact sample.
//
// The program's thread posts every change, stamped with its emulated time, over a
// lock-free queue; the audio callback renders them a fixed latency later, each at its
// exact sample, whatever the device's buffer size. The side tone and the audio
// transmitter both play this way; each brings its own Renderer:
//
//   using Change = ...;                        // has .cycles, packed(), unpacked()
//   void set_next_sample_time(int64_t);        // a start, or a jump after drift
//   int64_t next_sample_time() const;
//   size_t render(std::span<int16_t>, std::span<const Change>);  // changes taken in
//
// Change::packed() is the state a change leaves, so that the stream can carry on
// from the newest state when the queue overflowed and changes were lost.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/live/live_clock.h"

namespace torvak {

template <typename Renderer>
class TimedAudioOut {
 public:
  using Change = typename Renderer::Change;

  explicit TimedAudioOut(const LiveClock& clock) : clock_(clock) {}
  ~TimedAudioOut() { close(); }
  TimedAudioOut(const TimedAudioOut&) = delete;
  TimedAudioOut& operator=(const TimedAudioOut&) = delete;

  // Opens playback device `device` (nullptr: the default) for 16-bit mono near
  // `rate`, SDL's audio being initialised; `make(rate)` builds the renderer for the
  // rate the device took. False, with the reason in `error`, when there is none.
  template <typename Make>
  bool open(const char* device, int rate, Make&& make, std::string& error) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kWantedBuffer;
    want.callback = &TimedAudioOut::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(
        device, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
      error = SDL_GetError();
      return false;
    }
    // The device starts paused: the callback runs only after this set-up.
    renderer_.emplace(make(have.freq));
    buffer_cycles_ = static_cast<int64_t>(have.samples) * kTimerInputHz / have.freq;
    // Two buffers and room for the callback's jitter: every change has been queued
    // before its sample is rendered.
    latency_cycles_ = 2 * buffer_cycles_ + kTimerInputHz / 50;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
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

 private:
  static constexpr size_t kQueue = 4096;  // a power of two
  static constexpr int kWantedBuffer = 512;

  static void callback(void* self, Uint8* stream, int bytes) {
    static_cast<TimedAudioOut*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                            bytes / static_cast<int>(sizeof(int16_t)));
  }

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

  void fill(int16_t* out, int count) {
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
    const size_t applied = renderer_->render(std::span<int16_t>(out, static_cast<size_t>(count)),
                                             std::span(pending_.data(), pending_count_));
    std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(applied),
              pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_), pending_.begin());
    pending_count_ -= applied;
  }

  const LiveClock& clock_;
  SDL_AudioDeviceID device_ = 0;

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
