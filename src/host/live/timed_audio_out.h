// A TimedAudioStream on a playback device (SDL): the side tone and the audio
// transmitter play their timed changes this way.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <span>
#include <string>

#include "host/live/live_clock.h"
#include "host/live/timed_audio_stream.h"

namespace torvak {

template <typename Renderer>
class TimedAudioOut {
 public:
  using Change = typename Renderer::Change;

  explicit TimedAudioOut(const LiveClock& clock) : clock_(clock), stream_(clock) {}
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
    // The device starts paused: the callback runs only after this set-up. Changes come
    // as late as the PC's clock trails the host's.
    const int64_t buffer_cycles = static_cast<int64_t>(have.samples) * kTimerInputHz / have.freq;
    stream_.start(make(have.freq), buffer_cycles,
                  2 * buffer_cycles + kJitterCycles + clock_.pc_trail());
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  int64_t latency_cycles() const { return stream_.latency_cycles(); }

  // The program's thread (from a port write, possibly in the tick handler): no locks,
  // no allocation.
  void post(const Change& change) { stream_.post(change); }

 private:
  static constexpr int kWantedBuffer = 512;
  // Room for the callback's jitter beyond two buffers.
  static constexpr int64_t kJitterCycles = kTimerInputHz / 50;

  static void callback(void* self, Uint8* stream, int bytes) {
    static_cast<TimedAudioOut*>(self)->stream_.fill(
        std::span(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t)));
  }

  const LiveClock& clock_;
  SDL_AudioDeviceID device_ = 0;
  TimedAudioStream<Renderer> stream_;
};

}  // namespace torvak
