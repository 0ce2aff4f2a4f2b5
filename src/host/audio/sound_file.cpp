// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/audio/flac_reader.h"
#include "platform/safe_file.h"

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

// libsndfile's virtual I/O over the bytes, with the repaired sizes read in place of the
// header's.
using Reading = SoundFile::Reading;
sf_count_t reading_length(void* self) { return static_cast<Reading*>(self)->bytes->size(); }
sf_count_t reading_seek(sf_count_t offset, int whence, void* self) {
  Reading& r = *static_cast<Reading*>(self);
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += r.position;
  if (whence == SEEK_END) target += r.bytes->size();
  if (target < 0 || target > r.bytes->size()) return -1;
  r.position = target;
  return target;
}
sf_count_t reading_read(void* out, sf_count_t count, void* self) {
  Reading& r = *static_cast<Reading*>(self);
  const int64_t got = r.bytes->read_at(r.position, out, std::max<sf_count_t>(count, 0));
  if (got <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(out);
  for (const BytePatch& patch : r.patches) {
    for (int64_t i = 0; i < 4; ++i) {
      const int64_t at = patch.offset + i - r.position;
      if (at >= 0 && at < got) bytes[at] = static_cast<uint8_t>(patch.value >> (8 * i));
    }
  }
  r.position += got;
  return got;
}
sf_count_t reading_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t reading_tell(void* self) { return static_cast<Reading*>(self)->position; }

bool flac_stream(const ByteSource& bytes) {
  char magic[4];
  return bytes.read_at(0, magic, 4) == 4 && std::memcmp(magic, "fLaC", 4) == 0;
}

}  // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, std::string& error) {
  const OpenedFile opened = open_regular(path, O_RDONLY);
  struct stat info {};
  if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0) {
    error = opened.fd < 0 ? opened.reason() : std::strerror(errno);
    if (opened.fd >= 0) ::close(opened.fd);
    return nullptr;
  }
  return from_bytes(std::make_unique<FileBytes>(opened.fd, info.st_size), path, error);
}

std::unique_ptr<SoundFile> SoundFile::open_memory(std::span<const uint8_t> bytes,
                                                  std::string& error) {
  return from_bytes(std::make_unique<MemoryBytes>(bytes), "the sound", error);
}

std::unique_ptr<SoundFile> SoundFile::from_bytes(std::unique_ptr<ByteSource> bytes,
                                                 std::string name, std::string& error) {
  std::unique_ptr<SoundFile> sound(new SoundFile(std::move(bytes), std::move(name)));
  if (!sound->start(error)) return nullptr;
  return sound;
}

bool SoundFile::start(std::string& error) {
  if (flac_stream(*bytes_)) {
    flac_ = FlacReader::open(*bytes_, error);
    return flac_ != nullptr && take(flac_->sample_rate(), flac_->channels(), error);
  }
  reading_.bytes = bytes_.get();
  if (const std::optional<WavRepair> repair = wav_size_repair(*bytes_)) {
    reading_.patches = repair->patches;
    std::fprintf(stderr,
                 "torvak: %s counts %lld bytes of sound in its header but holds %lld: all of it"
                 " is read\n",
                 name_.c_str(), static_cast<long long>(repair->counted),
                 static_cast<long long>(repair->held));
  }
  SF_VIRTUAL_IO io{&reading_length, &reading_seek, &reading_read, &reading_write, &reading_tell};
  SF_INFO info{};
  file_ = sf_open_virtual(&io, SFM_READ, &info, &reading_);
  if (file_ == nullptr) {
    error = sf_strerror(nullptr);
    return false;
  }
  return take(info.samplerate, info.channels, error);
}

bool SoundFile::take(int rate, int channels, std::string& error) {
  if (rate < kMinRate || rate > kMaxRate) {
    error = "a rate of " + std::to_string(rate) + " samples a second (the detector takes " +
            std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + ")";
    return false;
  }
  if (channels < 1 || channels > kMaxChannels) {
    error = std::to_string(channels) + " channels (at most " + std::to_string(kMaxChannels) + ")";
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  interleaved_.resize(kBlockFrames * static_cast<size_t>(channels_));
  return true;
}

SoundFile::SoundFile(std::unique_ptr<ByteSource> bytes, std::string name)
    : bytes_(std::move(bytes)), name_(std::move(name)) {}

SoundFile::~SoundFile() {
  if (file_ != nullptr) sf_close(file_);
}

size_t SoundFile::read(std::span<float> out) {
  const size_t frames = std::min(out.size(), kBlockFrames);
  size_t n = 0;
  if (flac_) {
    n = flac_->read(interleaved_.data(), frames);
    if (flac_->first_damage() >= 0 && !damage_said_) {
      damage_said_ = true;
      std::fprintf(stderr,
                   "torvak: %s is damaged %.3f s in: silence in place of what was lost, and"
                   " the sound goes on after it\n",
                   name_.c_str(), static_cast<double>(flac_->first_damage()) / rate_);
    }
  } else {
    const sf_count_t got =
        sf_readf_float(file_, interleaved_.data(), static_cast<sf_count_t>(frames));
    n = got > 0 ? static_cast<size_t>(got) : 0;
  }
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
