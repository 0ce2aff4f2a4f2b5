// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/tx_audio_file.h"

#include <fcntl.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/safe_file.h"

namespace torvak {

namespace {
constexpr size_t kBlockSamples = 4096;

bool flac_name(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 5);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".flac";
}
}  // namespace

EdgeLength::EdgeLength(const ToneSettings& tone)
    : resolution_(tone.resolution),
      expected_half_dot_cycles_(std::llround(kTimerInputHz / tone.half_dots_per_second)) {
  if (tone.edge_ms)
    fixed_cycles_ = static_cast<int32_t>(std::lround(*tone.edge_ms * 1e-3 * kTimerInputHz));
}

int32_t EdgeLength::at(uint32_t divisor) const {
  if (fixed_cycles_ >= 0) return fixed_cycles_;
  int64_t half_dot = station_half_dot_cycles(divisor, resolution_);
  if (half_dot == 0) half_dot = expected_half_dot_cycles_;
  return static_cast<int32_t>(half_dot * kEdgeShareNumerator / kEdgeShareDenominator);
}

std::optional<ToneChange> ToneKeying::change(int64_t cycles, LatchLines lines) {
  if (lines.carrier == lines_.carrier && (!two_tones_ || lines.transmit == lines_.transmit)) {
    return std::nullopt;
  }
  lines_ = lines;
  const uint32_t divisor = pc_ != nullptr ? pc_->counter0_divisor() : 0;
  return ToneChange{cycles, lines.carrier, lines.transmit, edge_.at(divisor)};
}

std::unique_ptr<TxAudioFile> TxAudioFile::open(const std::string& path, const ToneSettings& tone,
                                               std::string& error, int64_t wav_most_samples) {
  const bool flac = flac_name(path);
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = 1;
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  const OpenedFile opened = open_regular(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (opened.fd < 0) {
    error = opened.reason();
    return nullptr;
  }
  SNDFILE* file = sf_open_fd(opened.fd, SFM_WRITE, &info, SF_TRUE);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<TxAudioFile>(new TxAudioFile(file, tone, flac ? -1 : wav_most_samples));
}

TxAudioFile::TxAudioFile(SNDFILE* file, const ToneSettings& tone, int64_t most_samples)
    : file_(file),
      tone_(tone.rate, tone.tone_hz, tone.shift_hz, kTxAmplitude),
      keying_(tone),
      block_(kBlockSamples),
      rate_(tone.rate),
      most_samples_(most_samples) {}

TxAudioFile::~TxAudioFile() {
  if (file_ != nullptr) sf_close(file_);
}

void TxAudioFile::lines_changed(int64_t cycles, LatchLines lines) {
  const std::optional<ToneChange> change = keying_.change(cycles, lines);
  if (!change) return;
  // Samples before this change's rise or fall can no longer change.
  write_until(cycles - KeyedTone::lead_cycles(*change));
  if (change_count_ == kMaxChanges) write_until(cycles);
  changes_[change_count_++] = *change;
}

void TxAudioFile::write_until(int64_t cycles) {
  for (int64_t left = tone_.samples_before(cycles); left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, kBlockSamples));
    const size_t taken =
        tone_.render(std::span(block_.data(), n), std::span(changes_.data(), change_count_));
    std::copy(changes_.begin() + static_cast<std::ptrdiff_t>(taken),
              changes_.begin() + static_cast<std::ptrdiff_t>(change_count_), changes_.begin());
    change_count_ -= taken;
    if (failure_.empty()) write_block(n);
    left -= static_cast<int64_t>(n);
  }
}

void TxAudioFile::write_block(size_t n) {
  if (most_samples_ >= 0 && written_ + static_cast<int64_t>(n) > most_samples_) {
    n = static_cast<size_t>(most_samples_ - written_);
    const int64_t seconds = most_samples_ / rate_;
    failure_ = "a WAV file holds at most 4 GiB, " + std::to_string(seconds / 3600) + " h " +
               std::to_string(seconds / 60 % 60) +
               " min at this rate: the transmission after that is not in it (a .flac file has"
               " no such limit)";
  }
  if (sf_write_short(file_, block_.data(), static_cast<sf_count_t>(n)) !=
      static_cast<sf_count_t>(n)) {
    failure_ = "the disk took no more";
    return;
  }
  written_ += static_cast<int64_t>(n);
  if (most_samples_ >= 0 && written_ - header_at_ >= rate_) {
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    header_at_ = written_;
  }
}

bool TxAudioFile::finish(int64_t cycles) {
  if (file_ == nullptr) return failure_.empty();
  write_until(cycles);
  if (sf_close(file_) != 0 && failure_.empty()) failure_ = "the disk took no more";
  file_ = nullptr;
  return failure_.empty();
}

}  // namespace torvak
