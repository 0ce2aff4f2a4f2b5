// SPDX-License-Identifier: GPL-3.0-or-later
// A playback device (SDL) that is open only while its sound is wanted and a while
// after: an open device keeps SDL's audio thread and the sound server waking tens of
// times a second even when all it plays is silence. The transmitter and the side tone
// want theirs while the transmitter is switched to send, which it is at least 100 ms
// before the first carrier (the switch to transmit waits that long in standby): time
// enough for the device to open before anything sounds.
//
// A thread of its own opens and closes the device; it sleeps on the wish while the
// device is closed.
#pragma once

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace torvak {

class PlaybackOnDemand {
 public:
  // How long the device stays open after the sound is no longer wanted.
  static constexpr std::chrono::milliseconds kLinger{3000};

  struct Format {
    int rate = 0;
    int samples = 0;  // a buffer
  };
  struct Parts {
    std::string device;  // empty: the default
    int rate = 48000;
    int samples = 512;  // the buffer asked for
    // SDL's audio callback (16-bit mono samples).
    SDL_AudioCallback callback = nullptr;
    void* context = nullptr;
    // Each time the device has opened, before it plays: what it took. On the thread
    // that opens it, while no callback runs.
    std::function<void(Format)> opened;
    std::chrono::milliseconds linger = kLinger;
  };

  PlaybackOnDemand() = default;
  // Closes the device and stops the thread.
  ~PlaybackOnDemand();
  PlaybackOnDemand(const PlaybackOnDemand&) = delete;
  PlaybackOnDemand& operator=(const PlaybackOnDemand&) = delete;

  // Opens the device once to learn that it can be had and what it takes (SDL's audio
  // initialised), leaves it closed and starts the thread. Nothing, with the reason in
  // `error`, when it cannot be opened.
  bool start(Parts parts, std::string& error, Format& format);

  // The program's thread, possibly in the tick handler: no locks, no allocation.
  void want(bool wanted) {
    const uint32_t flags = wanted ? kWanted : 0;
    if ((flags_.load(std::memory_order_relaxed) & kWanted) == flags) return;
    if (wanted) {
      flags_.fetch_or(kWanted, std::memory_order_release);
    } else {
      flags_.fetch_and(~kWanted, std::memory_order_release);
    }
    flags_.notify_one();
  }

  // Whether the device is open now (tests).
  bool is_open() const { return device_.load() != 0; }

 private:
  static constexpr uint32_t kWanted = 1;
  static constexpr uint32_t kStop = 2;
  // While open, how often the thread looks whether the sound is still wanted.
  static constexpr std::chrono::milliseconds kLook{250};

  SDL_AudioDeviceID open_device(std::string& error, Format& format) const;
  void run();
  // With the device open: until the sound has not been wanted for kLinger, or a stop.
  void keep_open();

  Parts parts_;
  std::atomic<uint32_t> flags_{0};
  std::atomic<SDL_AudioDeviceID> device_{0};
  std::mutex stop_mutex_;
  std::condition_variable stop_asked_;
  std::thread thread_;
};

}  // namespace torvak
