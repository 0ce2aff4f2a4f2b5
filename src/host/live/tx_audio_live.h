// SPDX-License-Identifier: GPL-3.0-or-later
// The transmitter on a sound card: the carrier line keys the tone (KeyedTone) on a
// playback device, each edge played at its own sample a fixed latency after the
// cycle it came with (TimedAudioOut, as the side tone plays). The device is open while
// the transmitter is switched to send, and a while after.
#pragma once

#include <memory>
#include <string>

#include "host/audio/keyed_tone.h"
#include "host/audio/tx_audio_file.h"
#include "host/common/lpt_hub.h"
#include "host/live/live_clock.h"
#include "host/live/timed_audio_out.h"

namespace torvak {

class TxAudioLive final : public LatchOutput {
 public:
  // `device`: a playback device's name, or "default". SDL's audio must be initialised.
  static std::unique_ptr<TxAudioLive> open(const std::string& device, const ToneSettings& tone,
                                           const LiveClock& clock, std::string& error);

  // The station's tick rate, for the edges, is read from `pc` at each change.
  void watch_ticks(const Pc& pc) { keying_.watch_ticks(pc); }
  // The program's thread, often in the tick handler: no locks, no allocation.
  void lines_changed(int64_t cycles, LatchLines lines) override;

 private:
  TxAudioLive(const LiveClock& clock, const ToneSettings& tone) : out_(clock), keying_(tone) {}
  TimedAudioOut<KeyedTone> out_;
  ToneKeying keying_;
};

}  // namespace torvak
