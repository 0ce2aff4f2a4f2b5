// The transmitter as a sound file: the carrier line keys the tone (KeyedTone), written
// as 16-bit mono WAV (or FLAC, by the name) on the emulated clock: sample n is time
// n / rate of the run, so a headless run's file holds its transmission sample-exactly.
//
// Rendering follows the keying: every change of the carrier writes out the samples
// that no later change can reach any more. On the program's thread; for a headless
// run, where file writes cost no emulated time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/keyed_tone.h"
#include "host/common/lpt_hub.h"

struct sf_private_tag;

namespace torvak {

struct ToneSettings {
  int rate = 48000;
  double tone_hz = 1000;
  double edge_ms = 4;
};

// The transmitted tone's peak: -6 dBFS.
inline constexpr int16_t kTxAmplitude = 16384;

class TxAudioFile final : public LatchOutput {
 public:
  static std::unique_ptr<TxAudioFile> open(const std::string& path, const ToneSettings& tone,
                                           std::string& error);
  ~TxAudioFile() override;
  TxAudioFile(const TxAudioFile&) = delete;
  TxAudioFile& operator=(const TxAudioFile&) = delete;

  void lines_changed(int64_t cycles, LatchLines lines) override;
  // Writes the samples before `cycles` and closes the file. False when any write
  // failed (a full disk): the file then ends short.
  bool finish(int64_t cycles);

 private:
  TxAudioFile(sf_private_tag* file, const ToneSettings& tone);
  void write_until(int64_t cycles);

  static constexpr size_t kMaxEdges = 64;
  sf_private_tag* file_;
  KeyedTone tone_;
  std::vector<int16_t> block_;
  std::array<KeyEdge, kMaxEdges> edges_{};
  size_t edge_count_ = 0;
  bool carrier_ = false;
  bool failed_ = false;
};

}  // namespace torvak
