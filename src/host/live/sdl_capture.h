// SPDX-License-Identifier: GPL-3.0-or-later
// Received audio from a capture device (SDL) into an audio detector. The callback runs
// on SDL's audio thread and does the detector's filtering there, a block at a time.
#pragma once

#include <SDL2/SDL_audio.h>

#include <memory>
#include <string>

#include "host/audio/audio_detector.h"
#include "host/live/live_clock.h"

namespace torvak {

class SdlCapture {
 public:
  // Opens capture device `device` ("default": the default one) at the detector's rate
  // and builds its detector. SDL's audio must be initialised. Nothing, with the reason
  // (and the devices there are) in `error`, when it cannot be opened.
  static std::unique_ptr<SdlCapture> open(const std::string& device,
                                          const DetectorSettings& settings, const LiveClock& clock,
                                          std::string& error);
  ~SdlCapture();
  SdlCapture(const SdlCapture&) = delete;
  SdlCapture& operator=(const SdlCapture&) = delete;

  AudioDetector& detector() { return *detector_; }
  // How long after its capture a sound is shown on the pins.
  int64_t latency_cycles() const { return latency_cycles_; }

 private:
  explicit SdlCapture(const LiveClock& clock) : clock_(clock) {}
  static void callback(void* self, Uint8* stream, int bytes);

  const LiveClock& clock_;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioDetector> detector_;
  int64_t latency_cycles_ = 0;
};

}  // namespace torvak
