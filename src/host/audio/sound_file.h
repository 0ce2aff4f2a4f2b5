// SPDX-License-Identifier: GPL-3.0-or-later
// A sound file read as mono samples (libsndfile: WAV, FLAC and the other formats it
// knows), from a path or from bytes in memory. Channels are averaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace torvak {

class SoundFile {
 public:
  // Mono samples per read at most.
  static constexpr size_t kBlockFrames = 1024;

  // Nothing, with the reason in `error`, when the file cannot be read as sound or its
  // rate or channel count is outside what the detector takes.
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

  // Bytes being read in place of a file, and how far.
  struct Memory {
    std::span<const uint8_t> bytes;
    int64_t position = 0;
  };

 private:
  SoundFile() = default;
  bool take(sf_private_tag* file, std::string& error);

  sf_private_tag* file_ = nullptr;
  Memory memory_;
  int rate_ = 0;
  int channels_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace torvak
