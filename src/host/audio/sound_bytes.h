// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-file path of the audio detector in one call, from bytes in memory to the
// status pins: decoding, resampling, filtering, the slant meter and the lookups. For
// fuzzing, and for tests of files that are odd or broken.
#pragma once

#include <cstdint>
#include <span>

namespace torvak {

struct SoundBytesOutcome {
  bool opened = false;  // the bytes were taken as a sound file the detector reads
  int64_t reads = 0;    // status reads made, one every 2 ms of the audio
  int64_t heard = 0;    // ... of which showed a signal (bit 5 low)
};

// Plays the sound in `bytes` through an audio detector listening for `tone_hz`, for
// at most `max_seconds` of it, reading the status as the on/off detector does.
SoundBytesOutcome detect_sound_bytes(std::span<const uint8_t> bytes, double tone_hz = 1000,
                                     double max_seconds = 60);

}  // namespace torvak
