// SPDX-License-Identifier: GPL-3.0-or-later
// A FLAC stream decoded with libFLAC, which finds the next frame after a damaged one (where
// libsndfile ends the sound): a damaged frame, and any lost before the next good one, reads
// as silence, so the sound after it keeps its time.
#pragma once

#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/byte_source.h"

namespace torvak {

class FlacReader {
 public:
  // Nothing, with the reason in `error`, when the bytes hold no FLAC stream libFLAC can
  // start on. `bytes` must outlive the reader.
  static std::unique_ptr<FlacReader> open(const ByteSource& bytes, std::string& error);
  ~FlacReader();
  FlacReader(const FlacReader&) = delete;
  FlacReader& operator=(const FlacReader&) = delete;

  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }
  // Up to `frames` frames of interleaved samples (-1 to 1) into `out`; 0 at the end.
  size_t read(float* out, size_t frames);
  // The frame at which the first damage was met; -1 while none has been.
  int64_t first_damage() const { return first_damage_; }

  // For libFLAC's callbacks.
  struct Calls;

 private:
  explicit FlacReader(const ByteSource& bytes) : bytes_(bytes) {}
  void take_frame(int64_t start, uint32_t frames, uint32_t channels, const int32_t* const buffer[]);

  const ByteSource& bytes_;
  int64_t position_ = 0;  // of the next byte libFLAC reads
  FLAC__StreamDecoder* decoder_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  int bits_ = 0;
  int64_t total_frames_ = 0;    // as the stream says; 0: not said
  std::vector<float> pending_;  // decoded, interleaved, not yet read
  size_t taken_ = 0;            // of pending_
  int64_t decoded_frames_ = 0;  // frames into pending_ since the start
  int64_t first_damage_ = -1;
  bool ended_ = false;
};

}  // namespace torvak
