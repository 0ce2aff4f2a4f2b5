// SPDX-License-Identifier: GPL-3.0-or-later
// A keyed tone with raised-cosine edges, as audio samples: one tone keyed on and off,
// or (FSK Hell) two tones, the keyed half-dots on the lower and the unkeyed ones on the
// upper, sounding while the transmitter is on the air.
//
// Sample n plays emulated time origin + n x kTimerInputHz / rate (exactly, in
// integers, as the side tone's samples do), and each edge is centred on its own
// time: the tone is at half amplitude (two tones: half-way between them) exactly at
// the cycle the carrier changed, and rises or falls over the change's edge around it,
// so the keying has no clicks and keeps its timing to a fraction of a sample whatever
// the audio device's buffers are. Two tones change frequency without a jump in phase.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace torvak {

// A change of what the transmitter sends, at its time on the emulated clock.
struct ToneChange {
  int64_t cycles = 0;
  bool carrier = false;     // the keyed tone
  bool on_air = false;      // the transmitter sends (two tones only)
  int32_t edge_cycles = 0;  // how long the change's rise or fall lasts; 0 keys hard
  // The state a change leaves, for a queue that must resume after losing changes.
  uint64_t packed() const {
    return (carrier ? 1u : 0u) | (on_air ? 2u : 0u) | static_cast<uint64_t>(edge_cycles) << 2;
  }
  static ToneChange unpacked(int64_t cycles, uint64_t state) {
    return {cycles, (state & 1) != 0, (state & 2) != 0, static_cast<int32_t>(state >> 2)};
  }
};

class KeyedTone {
 public:
  using Change = ToneChange;

  // `shift_hz` 0: one tone keyed on and off; otherwise two tones that far apart
  // around `tone_hz`.
  KeyedTone(int sample_rate, double tone_hz, double shift_hz, int16_t amplitude);

  void set_next_sample_time(int64_t cycles);
  int64_t next_sample_time() const;
  // How many samples from the next one play before `cycles`.
  int64_t samples_before(int64_t cycles) const;
  // How early a change starts to sound: half its edge.
  static int64_t lead_cycles(const ToneChange& change) { return (change.edge_cycles + 1) / 2; }

  // Fills `out`, taking in `changes` (in time order) once the samples reach the start
  // of their edge; a change that leaves the state as it is changes nothing. Returns
  // how many changes were taken in; the rest start after the last sample.
  size_t render(std::span<int16_t> out, std::span<const ToneChange> changes);

 private:
  // 0..1, moved by raised-cosine ramps each centred on its change.
  class Envelope {
   public:
    void move(double centre_cycles, double edge_cycles, bool up);
    double at(double cycles);

   private:
    struct Ramp {
      double centre = 0;  // cycles
      double edge = 0;    // cycles
      double direction = 0;
    };
    static constexpr size_t kMaxRamps = 16;
    double level_ = 0;  // once every ramp has run out
    std::array<Ramp, kMaxRamps> ramps_{};
    size_t ramp_count_ = 0;
  };

  int64_t sample_time(int64_t n) const;
  void take(const ToneChange& change);

  int64_t rate_;
  double cycles_per_sample_;
  double amplitude_;
  bool two_tones_;
  double keyed_step_;    // turns per sample
  double unkeyed_step_;  // two tones: the upper one's
  double phase_ = 0;     // turns
  int64_t origin_ = 0;
  int64_t next_ = 0;
  bool carrier_ = false;
  bool on_air_ = false;
  Envelope keying_;   // the keyed tone's share: its level, or with two tones its frequency
  Envelope sending_;  // two tones: their level
};

}  // namespace torvak
