// SPDX-License-Identifier: GPL-3.0-or-later
// A sound file read as mono samples, from a path or from bytes in memory: FLAC through
// libFLAC, every other format libsndfile knows (WAV ...) through libsndfile. Channels are
// averaged.
//
// Damage is carried past and said once on stderr: a damaged FLAC frame reads as silence
// and the frames after it follow in their time; a WAV whose header counts less sound than
// it holds (a writer killed before it wrote its sizes) is read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/audio/byte_source.h"
#include "host/audio/wav_repair.h"

struct sf_private_tag;

namespace torvak {

class FlacReader;

class SoundFile {
 public:
  // Mono samples per read at most.
  static constexpr size_t kBlockFrames = 1024;

  // Nothing, with the reason in `error`, when the file cannot be read as sound (or is no
  // regular file) or its rate or channel count is outside what the detector takes.
  static std::unique_ptr<SoundFile> open(const std::string& path, std::string& error);
  // `bytes` must outlive the SoundFile.
  static std::unique_ptr<SoundFile> open_memory(std::span<const uint8_t> bytes, std::string& error);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  int sample_rate() const { return rate_; }
  // Up to min(out.size(), kBlockFrames) samples; 0 at the end of the file (or on a
  // read error, which ends it too). Values that are not finite read as 0.
  size_t read(std::span<float> out);

  // libsndfile's reading of the bytes: where, and the repaired sizes.
  struct Reading {
    const ByteSource* bytes = nullptr;
    int64_t position = 0;
    std::vector<BytePatch> patches;
  };

 private:
  SoundFile(std::unique_ptr<ByteSource> bytes, std::string name);
  static std::unique_ptr<SoundFile> from_bytes(std::unique_ptr<ByteSource> bytes, std::string name,
                                               std::string& error);
  bool start(std::string& error);
  bool take(int rate, int channels, std::string& error);

  std::unique_ptr<ByteSource> bytes_;
  std::string name_;  // for what is said of it
  std::unique_ptr<FlacReader> flac_;
  sf_private_tag* file_ = nullptr;
  Reading reading_;
  int rate_ = 0;
  int channels_ = 0;
  bool damage_said_ = false;
  std::vector<float> interleaved_;
};

}  // namespace torvak
