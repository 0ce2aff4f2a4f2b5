// SPDX-License-Identifier: GPL-3.0-or-later
// A sound file as any bytes, through the audio detector's whole path from the bytes on
// (libsndfile, or libFLAC for FLAC; a WAV's sizes repaired): every input is refused or
// read to its end, and what is heard is counted among the reads.
#include <cstdint>
#include <span>

#include "fuzz_session.h"
#include "host/audio/sound_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak;
  // Two seconds of sound at most: a header that claims hours must not hold up a run.
  const SoundBytesOutcome outcome = detect_sound_bytes(std::span(data, size), 1000, 2);
  fuzz::require(outcome.heard <= outcome.reads, "heard among the reads");
  fuzz::require(outcome.opened || outcome.reads == 0, "nothing read from a refused file");
  return 0;
}
