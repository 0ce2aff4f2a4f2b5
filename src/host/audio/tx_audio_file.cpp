#include "host/audio/tx_audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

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

std::unique_ptr<TxAudioFile> TxAudioFile::open(const std::string& path, const ToneSettings& tone,
                                               std::string& error) {
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = 1;
  info.format = (flac_name(path) ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<TxAudioFile>(new TxAudioFile(file, tone));
}

TxAudioFile::TxAudioFile(SNDFILE* file, const ToneSettings& tone)
    : file_(file),
      tone_(tone.rate, tone.tone_hz, tone.edge_ms, kTxAmplitude),
      block_(kBlockSamples) {}

TxAudioFile::~TxAudioFile() {
  if (file_ != nullptr) sf_close(file_);
}

void TxAudioFile::lines_changed(int64_t cycles, LatchLines lines) {
  if (lines.carrier == carrier_) return;
  carrier_ = lines.carrier;
  // Samples before this edge's rise or fall can no longer change.
  write_until(cycles - tone_.lead_cycles());
  if (edge_count_ == kMaxEdges) write_until(cycles);
  edges_[edge_count_++] = KeyEdge{cycles, lines.carrier};
}

void TxAudioFile::write_until(int64_t cycles) {
  for (int64_t left = tone_.samples_before(cycles); left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, kBlockSamples));
    const size_t taken =
        tone_.render(std::span(block_.data(), n), std::span(edges_.data(), edge_count_));
    std::copy(edges_.begin() + static_cast<std::ptrdiff_t>(taken),
              edges_.begin() + static_cast<std::ptrdiff_t>(edge_count_), edges_.begin());
    edge_count_ -= taken;
    if (!failed_ && sf_write_short(file_, block_.data(), static_cast<sf_count_t>(n)) !=
                        static_cast<sf_count_t>(n)) {
      failed_ = true;
    }
    left -= static_cast<int64_t>(n);
  }
}

bool TxAudioFile::finish(int64_t cycles) {
  if (file_ == nullptr) return !failed_;
  write_until(cycles);
  if (sf_close(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace torvak
