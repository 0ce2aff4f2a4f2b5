// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/playback_on_demand.h"

#include <SDL2/SDL.h>
#include <pthread.h>

#include <cstdio>

namespace torvak {

// One thread opens the SDL device when its sound is wanted and closes it after the sound has gone
// unwanted for the linger time. start() probes the device and launches run(), which sleeps on
// flags_ while the device is closed and stays in keep_open() while it is open. The destructor sets
// kStop in the same flags_ and notifies both places where the thread may be waiting.
PlaybackOnDemand::~PlaybackOnDemand() {
  if (!thread_.joinable()) return;
  {
    // Holding the mutex keeps kStop from landing between keep_open's check and its sleep, where
    // the notification would be lost and the join delayed by up to kLook.
    const std::lock_guard lock(stop_mutex_);
    flags_.fetch_or(kStop);
  }
  flags_.notify_one();
  stop_asked_.notify_one();
  thread_.join();
}

SDL_AudioDeviceID PlaybackOnDemand::open_device(std::string& error, Format& format) const {
  SDL_AudioSpec want{};
  want.freq = parts_.rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(parts_.samples);
  want.callback = parts_.callback;
  want.userdata = parts_.context;
  SDL_AudioSpec have{};
  // Only rate and buffer size may differ from the request; SDL converts the rest, so the callback
  // still supplies 16-bit mono.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(parts_.device.empty() ? nullptr : parts_.device.c_str(), 0, &want, &have,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return 0;
  }
  format = {have.freq, have.samples};
  return device;
}

bool PlaybackOnDemand::start(Parts parts, std::string& error, Format& format) {
  parts_ = std::move(parts);
  const SDL_AudioDeviceID device = open_device(error, format);
  if (device == 0) return false;
  // Opened paused: nothing has played.
  SDL_CloseAudioDevice(device);
  thread_ = std::thread([this] { run(); });
  return true;
}

void PlaybackOnDemand::run() {
  pthread_setname_np(pthread_self(), "sound on demand");
  // Limits a run of failed opens to one message; a successful open rearms it.
  bool reported = false;
  for (;;) {
    uint32_t flags = flags_.load(std::memory_order_acquire);
    while (flags == 0) {
      flags_.wait(flags, std::memory_order_acquire);
      flags = flags_.load(std::memory_order_acquire);
    }
    if ((flags & kStop) != 0) return;
    std::string error;
    Format format;
    const SDL_AudioDeviceID device = open_device(error, format);
    if (device != 0) {
      parts_.opened(format);
      device_ = device;
      SDL_PauseAudioDevice(device, 0);
      reported = false;
    } else if (!reported) {
      std::fprintf(stderr, "torvak: the sound device %s could not be opened again: %s\n",
                   parts_.device.empty() ? "default" : parts_.device.c_str(), error.c_str());
      reported = true;
    }
    // Also runs after a failed open, so the next try waits until the sound has been unwanted for
    // the linger time and is wanted again.
    keep_open();
    if (device != 0) {
      device_ = 0;
      SDL_CloseAudioDevice(device);
    }
  }
}

void PlaybackOnDemand::keep_open() {
  // max() stands for "wanted at the last look". With a 3000 ms linger and 250 ms looks, the return
  // comes about twelve looks after the first unwanted one.
  auto unwanted_since = std::chrono::steady_clock::time_point::max();
  std::unique_lock lock(stop_mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const uint32_t flags = flags_.load(std::memory_order_acquire);
    if ((flags & kStop) != 0) return;
    if ((flags & kWanted) != 0) {
      unwanted_since = std::chrono::steady_clock::time_point::max();
    } else if (unwanted_since == std::chrono::steady_clock::time_point::max()) {
      unwanted_since = now;
    } else if (now - unwanted_since >= parts_.linger) {
      return;
    }
    // want() does not signal this condition, so its changes are seen at the next look; only a stop
    // ends the wait early.
    stop_asked_.wait_for(lock, kLook, [this] { return (flags_.load() & kStop) != 0; });
  }
}

}  // namespace torvak
