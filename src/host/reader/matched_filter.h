// SPDX-License-Identifier: GPL-3.0-or-later
// One Hell signal's keying envelope out of audio: the tone mixed down to 0 Hz, a
// low-pass that keeps the keying's main lobe and shuts out neighbours a few hundred
// hertz away, then the half-dot's matched filter (a running sum one half-dot long).
// The envelope comes out at about eight values a half-dot; two tones (FSK Hell) give the
// keyed tone's envelope less the unkeyed one's.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace torvak::reader {

class MatchedFilter {
 public:
  // `shift_hz` 0: one tone keyed on and off; else the keyed tone is `tone_hz` - shift/2
  // and the unkeyed one `tone_hz` + shift/2.
  MatchedFilter(double sample_rate, double tone_hz, double half_dots_per_second,
                double shift_hz = 0);

  // Envelope values a second, and the audio samples that each stands for.
  double envelope_rate() const { return sample_rate_ / static_cast<double>(decimation_); }
  // How far (in audio samples) an envelope value lags the start of the half-dot it sums.
  double delay_samples() const;

  // Appends the envelope of `audio` to `out`, and with one tone the complex values
  // whose magnitudes it is to `baseband` when given.
  void process(std::span<const float> audio, std::vector<float>& out,
               std::vector<std::complex<float>>* baseband = nullptr);

 private:
  using Complex = std::complex<double>;
  struct Tone {
    Complex oscillator{1, 0};
    Complex rotation;
    std::vector<std::complex<float>> history;  // mixed samples, twice over for the FIR
    std::vector<std::complex<float>> sums;     // the low-passed values in the half-dot
    std::complex<float> sum{};
  };
  void setup(Tone& tone, double hz);
  void mix(Tone& tone, float sample);
  std::complex<float> filtered(const Tone& tone) const;

  double sample_rate_;
  size_t decimation_;
  std::vector<float> taps_;
  size_t box_;           // low-passed values in a half-dot
  size_t position_ = 0;  // in the FIR history
  size_t phase_ = 0;     // input samples since the last output
  size_t box_next_ = 0;
  bool two_tones_;
  Tone keyed_;
  Tone unkeyed_;
  size_t renormalise_ = 0;
};

}  // namespace torvak::reader
