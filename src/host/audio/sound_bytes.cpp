// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/sound_bytes.h"

#include <string>

#include "host/audio/audio_detector.h"
#include "host/audio/sound_file.h"
#include "platform/lpt_wiring.h"

namespace torvak {

namespace {
constexpr int64_t kReadCycles = kTimerInputHz / 500;  // a 2 ms tick
}  // namespace

SoundBytesOutcome detect_sound_bytes(std::span<const uint8_t> bytes, double tone_hz,
                                     double max_seconds) {
  SoundBytesOutcome outcome;
  std::string error;
  std::unique_ptr<SoundFile> file = SoundFile::open_memory(bytes, error);
  if (!file) return outcome;
  outcome.opened = true;
  const std::unique_ptr<AudioDetector> detector =
      AudioDetector::from_file(std::move(file), DetectorSettings{tone_hz, 0, true});
  detector->data_written(0, lpt_wiring::kReceiveByte);
  const auto end =
      static_cast<int64_t>(max_seconds * kTimerInputHz) + AudioDetector::kFileStartCycles;
  bool more = true;
  for (int64_t t = 0; t < end; t += kReadCycles) {
    if (more) more = detector->pump(t + kReadCycles);
    if ((detector->status(t) & lpt_wiring::kDetectorBit) == 0) ++outcome.heard;
    ++outcome.reads;
    if (!more && t >= detector->laid_out_until()) break;
  }
  return outcome;
}

}  // namespace torvak
