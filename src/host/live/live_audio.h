// SPDX-License-Identifier: GPL-3.0-or-later
// The sound devices of a live run, as the options name them: an audio detector on a
// capture device or a sound file played in real time (the printer port's input, in
// place of the simulated receiver) and a transmitter on a playback device.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/audio/audio_detector.h"
#include "host/audio/audio_options.h"
#include "host/common/lpt_hub.h"
#include "host/live/file_player.h"
#include "host/live/live_clock.h"
#include "host/live/sdl_capture.h"
#include "host/live/tx_audio_live.h"

namespace torvak {

class LiveAudio {
 public:
  // Opens what `options` name, for a station whose half-dot is `resolution` ticks
  // (SDL's audio must be initialised when a device is named). Nothing, with the reason
  // in `error`, when one cannot be had.
  static std::unique_ptr<LiveAudio> open(const AudioOptions& options, int16_t resolution,
                                         const LiveClock& clock, std::string& error);
  ~LiveAudio();

  // The detector becomes the hub's input, the transmitter one of its outputs; both
  // read the tick rate from `pc`.
  void plug(LptHub& hub, const Pc& pc);

  // The detector on received audio; nullptr without --rx-audio.
  AudioDetector* detector() const { return detector_; }

  // For the window title: the slant meter's steady reading in ppm (any thread).
  std::optional<double> slant_ppm() const;

 private:
  LiveAudio() = default;

  std::unique_ptr<AudioDetector> file_detector_;
  std::unique_ptr<SdlCapture> capture_;
  std::unique_ptr<TxAudioLive> transmitter_;
  // Last: its thread stops first.
  std::unique_ptr<FilePlayer> player_;
  AudioDetector* detector_ = nullptr;
  const LiveClock* clock_ = nullptr;
};

}  // namespace torvak
