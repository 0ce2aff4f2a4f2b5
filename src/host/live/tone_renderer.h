// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker as audio samples: a square wave of kTimerInputHz / divisor while the
// speaker sounds, silence otherwise, with every change placed at its own sample.
//
// Sample n of the stream plays emulated time origin + n x kTimerInputHz / rate
// (exactly, in integers), so changes keep their spacing to the sample however the
// audio device groups samples into buffers.
#pragma once

#include <cstdint>
#include <span>

namespace torvak {

struct SpeakerChange {
  int64_t cycles = 0;
  bool sounding = false;
  uint32_t divisor = 0;  // counter 2; 0 means 65536
  // The state a change leaves, for a queue that must resume after losing changes.
  uint64_t packed() const { return static_cast<uint64_t>(sounding) << 32 | divisor; }
  static SpeakerChange unpacked(int64_t cycles, uint64_t state) {
    return SpeakerChange{cycles, (state >> 32) != 0, static_cast<uint32_t>(state)};
  }
};

class ToneRenderer {
 public:
  using Change = SpeakerChange;

  ToneRenderer(int sample_rate, int16_t amplitude);

  // The emulated time that the next sample plays (the start of a stream, or a jump
  // when the device clock has drifted away).
  void set_next_sample_time(int64_t cycles);
  int64_t next_sample_time() const;

  // Fills `out`, applying `changes` (in time order) at the first sample at or after
  // their time; a change older than the first sample applies from it. Returns how
  // many changes were applied; the rest lie after the last sample.
  size_t render(std::span<int16_t> out, std::span<const SpeakerChange> changes);

 private:
  int64_t sample_time(int64_t n) const;
  int16_t level_at(int64_t cycles) const;

  int64_t rate_;
  int16_t amplitude_;
  int64_t origin_ = 0;  // time of sample 0
  int64_t next_ = 0;    // index of the next sample
  bool sounding_ = false;
  int64_t divisor_ = 65536;
  int64_t phase_start_ = 0;  // when the tone started, for a wave that starts high
};

}  // namespace torvak
