// SPDX-License-Identifier: GPL-3.0-or-later
// A WAV file whose header counts less sound than the file holds, as a writer killed before
// it wrote its sizes leaves one (libsndfile then reads only what is counted, often nothing):
// the sizes as they should read, so that all the sound is read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/audio/byte_source.h"

namespace torvak {

// Four bytes of the file read as `value` (little-endian) in place of what they hold.
struct BytePatch {
  int64_t offset = 0;
  uint32_t value = 0;
};

struct WavRepair {
  std::vector<BytePatch> patches;  // the RIFF chunk's size and the data chunk's
  int64_t counted = 0;             // data bytes the header counts
  int64_t held = 0;                // ... and the file holds
};

// Nothing when the bytes are no WAV, or its data chunk's size is right: it reaches the end
// of the file, or another chunk follows it.
std::optional<WavRepair> wav_size_repair(const ByteSource& bytes);

}  // namespace torvak
