// SPDX-License-Identifier: GPL-3.0-or-later
// A TimedAudioStream on a playback device (SDL), open while the transmitter is switched
// to send and a while after (PlaybackOnDemand): the side tone and the audio
// transmitter play their timed changes this way.
//
// On time, buffers of 512 samples keep the latency short (about 40 ms), since a PTT
// keyed on the host's clock leads the sound by that much. In batches (the PC's clock
// trails the host's) nothing is timed by the host's clock: buffers of 40 ms cost a
// quarter of the wake-ups, and the latency also covers the trail.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "host/live/live_clock.h"
#include "host/live/playback_on_demand.h"
#include "host/live/sdl_buffer.h"
#include "host/live/timed_audio_stream.h"

namespace torvak {

template <typename Renderer>
class TimedAudioOut {
 public:
  using Change = typename Renderer::Change;

  explicit TimedAudioOut(const LiveClock& clock) : clock_(clock), stream_(clock) {}
  TimedAudioOut(const TimedAudioOut&) = delete;
  TimedAudioOut& operator=(const TimedAudioOut&) = delete;

  // Makes sure playback device `device` (nullptr: the default) opens for 16-bit mono
  // near `rate`, SDL's audio being initialised; `make(rate)` builds the renderer for the
  // rate the device takes, at each opening. False, with the reason in `error`, when there
  // is none.
  bool open(const char* device, int rate, std::function<Renderer(int)> make, std::string& error) {
    make_ = std::move(make);
    PlaybackOnDemand::Parts parts;
    parts.device = device != nullptr ? device : "";
    parts.rate = rate;
    parts.samples = clock_.pc_trail() > 0 ? buffer_samples(rate, kBatchedBufferMs) : kOnTimeBuffer;
    parts.callback = &TimedAudioOut::callback;
    parts.context = this;
    parts.opened = [this](PlaybackOnDemand::Format format) { start(format); };
    PlaybackOnDemand::Format format;
    if (!device_.start(std::move(parts), error, format)) return false;
    latency_cycles_ = latency_for(format);
    return true;
  }

  int64_t latency_cycles() const { return latency_cycles_; }

  // The program's thread (from a port write, possibly in the tick handler): no locks,
  // no allocation.
  void want(bool wanted) { device_.want(wanted); }
  void post(const Change& change) { stream_.post(change); }

 private:
  static constexpr int kOnTimeBuffer = 512;
  static constexpr int kBatchedBufferMs = 40;

  int64_t latency_for(PlaybackOnDemand::Format format) const {
    return timed_audio_latency(buffer_cycles(format), clock_.pc_trail());
  }
  static int64_t buffer_cycles(PlaybackOnDemand::Format format) {
    return static_cast<int64_t>(format.samples) * kTimerInputHz / format.rate;
  }
  // A new stream for each opening, before the device plays.
  void start(PlaybackOnDemand::Format format) {
    stream_.start(make_(format.rate), buffer_cycles(format), latency_for(format));
  }

  static void callback(void* self, Uint8* stream, int bytes) {
    static_cast<TimedAudioOut*>(self)->stream_.fill(std::span(
        reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t)));
  }

  const LiveClock& clock_;
  std::function<Renderer(int)> make_;
  TimedAudioStream<Renderer> stream_;
  int64_t latency_cycles_ = 0;
  // Last: its thread stops before the stream goes.
  PlaybackOnDemand device_;
};

}  // namespace torvak
