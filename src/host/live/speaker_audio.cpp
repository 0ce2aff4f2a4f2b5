// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/speaker_audio.h"

namespace torvak {

namespace {
constexpr int kWantedRate = 48000;
constexpr int16_t kAmplitude = 4000;  // a square wave is loud
}  // namespace

std::unique_ptr<SpeakerAudio> SpeakerAudio::open(const LiveClock& clock, std::string& error) {
  std::unique_ptr<SpeakerAudio> audio(new SpeakerAudio(clock));
  if (!audio->out_.open(
          nullptr, kWantedRate, [](int rate) { return ToneRenderer(rate, kAmplitude); }, error)) {
    return nullptr;
  }
  return audio;
}

void SpeakerAudio::speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) {
  out_.post(SpeakerChange{cycles, sounding, divisor});
}

void SpeakerAudio::lines_changed(int64_t /*cycles*/, LatchLines lines) {
  out_.want(lines.transmit);
}

}  // namespace torvak
