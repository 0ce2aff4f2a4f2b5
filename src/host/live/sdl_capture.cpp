// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/sdl_capture.h"

#include <SDL2/SDL.h>

#include <span>

#include "host/live/audio_devices.h"
#include "host/live/sdl_buffer.h"

namespace torvak {

namespace {
// Each buffer is a wake-up of SDL's audio thread and of the sound server's: longer ones
// cost less, and a station receiving Hell loses nothing by hearing it later.
constexpr int kWantedBufferMs = 100;
// Room for the callback's jitter on top of two buffers and the filter's delay.
constexpr int64_t kJitterCycles = kTimerInputHz / 50;
}  // namespace

std::unique_ptr<SdlCapture> SdlCapture::open(const std::string& device,
                                             const DetectorSettings& settings,
                                             const LiveClock& clock, std::string& error) {
  std::unique_ptr<SdlCapture> capture(new SdlCapture(clock));
  const int rate = detector_rate_for(settings.half_dots_per_second);
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(buffer_samples(rate, kWantedBufferMs));
  want.callback = &SdlCapture::callback;
  want.userdata = capture.get();
  SDL_AudioSpec have{};
  // SDL converts to the rate and format asked for, so the detector hears mono floats at
  // its own rate whatever the device does; only the buffer may differ.
  capture->device_ = SDL_OpenAudioDevice(device == "default" ? nullptr : device.c_str(), 1, &want,
                                         &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (capture->device_ == 0) {
    error = std::string("cannot open the capture device ") + device + ": " + SDL_GetError() +
            " (capture devices: " + quoted_audio_devices(true) + ")";
    return nullptr;
  }
  const int64_t buffer_cycles = static_cast<int64_t>(have.samples) * kTimerInputHz / have.freq;
  const int64_t filter_cycles =
      ToneDetector::delay_samples_at(rate, settings.half_dots_per_second) * kTimerInputHz / rate;
  capture->latency_cycles_ = 2 * buffer_cycles + filter_cycles + kJitterCycles;
  capture->detector_ = AudioDetector::for_capture(have.freq, capture->latency_cycles_, settings);
  SDL_PauseAudioDevice(capture->device_, 0);
  return capture;
}

SdlCapture::~SdlCapture() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlCapture::callback(void* self, Uint8* stream, int bytes) {
  auto& capture = *static_cast<SdlCapture*>(self);
  const int64_t arrival = capture.clock_.now();
  capture.detector_->capture(
      std::span(reinterpret_cast<const float*>(stream), static_cast<size_t>(bytes) / sizeof(float)),
      arrival);
}

}  // namespace torvak
