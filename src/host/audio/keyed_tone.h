// A tone keyed on and off with raised-cosine edges, as audio samples.
//
// Sample n plays emulated time origin + n x kTimerInputHz / rate (exactly, in
// integers, as the side tone's samples do), and each edge is centred on its own
// time: the tone is at half amplitude exactly at the cycle the carrier changed, and
// rises or falls over `edge_ms` around it, so the keying has no clicks and keeps its
// timing to a fraction of a sample whatever the audio device's buffers are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/common/key_edge.h"

namespace torvak {

class KeyedTone {
 public:
  using Change = KeyEdge;

  // `edge_ms` 0 keys hard.
  KeyedTone(int sample_rate, double tone_hz, double edge_ms, int16_t amplitude);

  void set_next_sample_time(int64_t cycles);
  int64_t next_sample_time() const;
  // How many samples from the next one play before `cycles`.
  int64_t samples_before(int64_t cycles) const;
  // How early an edge starts to sound: half its length.
  int64_t lead_cycles() const { return lead_cycles_; }

  // Fills `out`, taking in `edges` (in time order) once the samples reach the start
  // of their rise or fall; an edge repeating the key's state changes nothing.
  // Returns how many edges were taken in; the rest start after the last sample.
  size_t render(std::span<int16_t> out, std::span<const KeyEdge> edges);

 private:
  struct Ramp {
    double centre = 0;  // cycles
    double direction = 0;
  };
  static constexpr size_t kMaxRamps = 16;

  int64_t sample_time(int64_t n) const;
  void take(const KeyEdge& edge);
  double envelope(double t);

  int64_t rate_;
  double cycles_per_sample_;
  double edge_cycles_;
  int64_t lead_cycles_;
  double amplitude_;
  double phase_step_;  // turns per sample
  double phase_ = 0;   // turns
  int64_t origin_ = 0;
  int64_t next_ = 0;
  bool carrier_on_ = false;
  double level_ = 0;  // the envelope once every ramp has run out
  std::array<Ramp, kMaxRamps> ramps_{};
  size_t ramp_count_ = 0;
};

}  // namespace torvak
