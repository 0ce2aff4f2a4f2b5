// SPDX-License-Identifier: GPL-3.0-or-later
// The side tone on the computer's sound card: every speaker change is played at its
// exact sample a fixed latency later (TimedAudioOut), so the tone keys half-dot by
// half-dot whatever the device's buffer size. The speaker sounds only while the
// transmitter is switched to send: the device is open then, and a while after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/lpt_hub.h"
#include "host/live/live_clock.h"
#include "host/live/timed_audio_out.h"
#include "host/live/tone_renderer.h"
#include "platform/pc.h"

namespace torvak {

class SpeakerAudio final : public SpeakerSink, public LatchOutput {
 public:
  // Opens the default sound device (SDL's audio must be initialised); nothing, with
  // the reason in `error`, when there is none.
  static std::unique_ptr<SpeakerAudio> open(const LiveClock& clock, std::string& error);

  // Program thread (from a port write, possibly in the tick handler): no locks, no
  // allocation.
  void speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) override;
  // The printer port's lines: the device is wanted while they say transmit.
  void lines_changed(int64_t cycles, LatchLines lines) override;

 private:
  explicit SpeakerAudio(const LiveClock& clock) : out_(clock) {}
  TimedAudioOut<ToneRenderer> out_;
};

}  // namespace torvak
