// SPDX-License-Identifier: GPL-3.0-or-later
// The transmitter as a sound file: the carrier line keys the tone (KeyedTone), written
// as 16-bit mono WAV (or FLAC, by the name) on the emulated clock: sample n is time
// n / rate of the run, so a headless run's file holds its transmission sample-exactly.
//
// A WAV's header is brought up to date after each second of sound, so that a run that is
// killed leaves a file that plays to within a second of its end. A WAV holds at most
// 4 GiB (its sizes are 32-bit): the file ends there, and finish() says so.
//
// Rendering follows the keying: every change of the carrier writes out the samples
// that no later change can reach any more. On the program's thread; for a headless
// run, where file writes cost no emulated time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/hell_mode.h"
#include "host/audio/keyed_tone.h"
#include "host/common/lpt_hub.h"
#include "platform/pc.h"

struct sf_private_tag;

namespace torvak {

struct ToneSettings {
  int rate = 48000;
  double tone_hz = 1000;  // with two tones, the middle between them
  // The edges' length; nothing: a share of the station's half-dot (kEdgeShare...).
  std::optional<double> edge_ms;
  double shift_hz = 0;  // 0: a tone keyed on and off; else two tones (FSK Hell)
  // The station's half-dot is `resolution` ticks of counter 0; before a station run
  // has set the counter, edges follow this speed.
  double half_dots_per_second = kFeldHalfDotsPerSecond;
  int16_t resolution = 2;
};

// How long the edge of a change is, as the transmitter's settings and counter 0's
// divisor at the change say. On the program's thread, often in the tick handler: in
// integers.
class EdgeLength {
 public:
  explicit EdgeLength(const ToneSettings& tone);
  int32_t at(uint32_t divisor) const;

 private:
  int32_t fixed_cycles_ = -1;  // -1: the edges follow the half-dot
  int16_t resolution_;
  int64_t expected_half_dot_cycles_;
};

// The changes a transmitter makes of the lines: each time the carrier (with two
// tones, also the transmitter) goes on or off, with its edge.
class ToneKeying {
 public:
  explicit ToneKeying(const ToneSettings& tone) : edge_(tone), two_tones_(tone.shift_hz > 0) {}
  void watch_ticks(const Pc& pc) { pc_ = &pc; }
  // The change the lines make at `cycles`, or nothing.
  std::optional<ToneChange> change(int64_t cycles, LatchLines lines);

 private:
  EdgeLength edge_;
  bool two_tones_;
  const Pc* pc_ = nullptr;
  LatchLines lines_;
};

// The transmitted tone's peak: -6 dBFS.
inline constexpr int16_t kTxAmplitude = 16384;

// The most 16-bit mono samples a WAV file's sizes can count, its 44-byte header included:
// 12 h 25 min at 48000 samples a second.
inline constexpr int64_t kWavMostSamples = (int64_t{0xFFFFFFFF} - 44) / 2;

class TxAudioFile final : public LatchOutput {
 public:
  // Only a regular file (or a new one) is written. `wav_most_samples`: where a WAV ends.
  static std::unique_ptr<TxAudioFile> open(const std::string& path, const ToneSettings& tone,
                                           std::string& error,
                                           int64_t wav_most_samples = kWavMostSamples);
  ~TxAudioFile() override;
  TxAudioFile(const TxAudioFile&) = delete;
  TxAudioFile& operator=(const TxAudioFile&) = delete;

  // The station's tick rate, for the edges, is read from `pc` at each change.
  void watch_ticks(const Pc& pc) { keying_.watch_ticks(pc); }
  void lines_changed(int64_t cycles, LatchLines lines) override;
  // Writes the samples before `cycles` and closes the file. False when any write
  // failed (a full disk, a WAV full): the file then ends short, and failure() says why.
  bool finish(int64_t cycles);
  const std::string& failure() const { return failure_; }

 private:
  TxAudioFile(sf_private_tag* file, const ToneSettings& tone, int64_t most_samples);
  void write_until(int64_t cycles);
  void write_block(size_t n);

  static constexpr size_t kMaxChanges = 64;
  sf_private_tag* file_;
  KeyedTone tone_;
  ToneKeying keying_;
  std::vector<int16_t> block_;
  std::array<ToneChange, kMaxChanges> changes_{};
  size_t change_count_ = 0;
  int rate_;
  int64_t most_samples_;   // -1: no limit (FLAC)
  int64_t written_ = 0;    // samples in the file
  int64_t header_at_ = 0;  // samples the header counts
  std::string failure_;
};

}  // namespace torvak
