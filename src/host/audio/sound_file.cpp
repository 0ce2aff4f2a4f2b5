// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace torvak {

namespace {

// Rates the detector takes: enough above its tone and band, and no more than studio
// equipment records.
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 64;

// Samples beyond any sound card's range are clipped here, so that a float file with
// huge values cannot overflow the detector's sums.
constexpr float kMaxMagnitude = 16.0f;

float sane(float x) {
  if (!std::isfinite(x)) return 0.0f;
  return std::clamp(x, -kMaxMagnitude, kMaxMagnitude);
}

// libsndfile's virtual I/O over bytes in memory.
using Memory = SoundFile::Memory;
sf_count_t memory_length(void* self) {
  return static_cast<sf_count_t>(static_cast<Memory*>(self)->bytes.size());
}
sf_count_t memory_seek(sf_count_t offset, int whence, void* self) {
  Memory& m = *static_cast<Memory*>(self);
  const sf_count_t size = static_cast<sf_count_t>(m.bytes.size());
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += m.position;
  if (whence == SEEK_END) target += size;
  if (target < 0 || target > size) return -1;
  m.position = target;
  return target;
}
sf_count_t memory_read(void* out, sf_count_t count, void* self) {
  Memory& m = *static_cast<Memory*>(self);
  const sf_count_t size = static_cast<sf_count_t>(m.bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - m.position);
  std::copy_n(m.bytes.data() + m.position, n, static_cast<uint8_t*>(out));
  m.position += n;
  return n;
}
sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t memory_tell(void* self) { return static_cast<Memory*>(self)->position; }

}  // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, std::string& error) {
  std::unique_ptr<SoundFile> sound(new SoundFile());
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (!sound->take(file, error)) return nullptr;
  return sound;
}

std::unique_ptr<SoundFile> SoundFile::open_memory(std::span<const uint8_t> bytes,
                                                  std::string& error) {
  std::unique_ptr<SoundFile> sound(new SoundFile());
  sound->memory_.bytes = bytes;
  SF_VIRTUAL_IO io{&memory_length, &memory_seek, &memory_read, &memory_write, &memory_tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &sound->memory_);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (!sound->take(file, error)) return nullptr;
  return sound;
}

bool SoundFile::take(SNDFILE* file, std::string& error) {
  file_ = file;
  SF_INFO info{};
  sf_command(file, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
  if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    error = "a rate of " + std::to_string(info.samplerate) +
            " samples a second (the detector takes " + std::to_string(kMinRate) + " to " +
            std::to_string(kMaxRate) + ")";
    return false;
  }
  if (info.channels < 1 || info.channels > kMaxChannels) {
    error =
        std::to_string(info.channels) + " channels (at most " + std::to_string(kMaxChannels) + ")";
    return false;
  }
  rate_ = info.samplerate;
  channels_ = info.channels;
  interleaved_.resize(kBlockFrames * static_cast<size_t>(channels_));
  return true;
}

SoundFile::~SoundFile() {
  if (file_ != nullptr) sf_close(file_);
}

size_t SoundFile::read(std::span<float> out) {
  const size_t frames = std::min(out.size(), kBlockFrames);
  const sf_count_t got =
      sf_readf_float(file_, interleaved_.data(), static_cast<sf_count_t>(frames));
  if (got <= 0) return 0;
  const size_t n = static_cast<size_t>(got);
  const size_t channels = static_cast<size_t>(channels_);
  const float scale = 1.0f / static_cast<float>(channels_);
  for (size_t i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) sum += sane(interleaved_[i * channels + c]);
    out[i] = sum * scale;
  }
  return n;
}

}  // namespace torvak
