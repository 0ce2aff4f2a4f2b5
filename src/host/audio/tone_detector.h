// The strength of a keyed tone in audio: a band-pass around the tone as wide as
// Feld-Hell's 245 half-dots a second, its envelope, and a slow automatic gain that
// takes the keyed level as full strength.
//
// The band-pass is the tone mixed down to 0 Hz and two running means of one half-dot
// each (a triangle 2 half-dots long, linear phase): its response is 6 dB down 110 Hz
// from the tone and has its first null at 245 Hz. The gain follows the envelope's
// peak (rising within about 10 ms, falling with a 2 s time constant). Its reference
// never drops below 0.4 of the peak in the band around the tone (a running mean a
// quarter of a half-dot long: about 900 Hz wide), nor below a quarter of the whole
// band's RMS level: a neighbour whose keying sidebands reach into the band (at peaks
// -14 dB 200 Hz away) stays below half strength once the wanted signal is gone,
// instead of being raised to full strength.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace torvak {

// The rate every received audio stream is brought to before detection.
inline constexpr int kDetectorRateHz = 8000;
// Feld-Hell's keying: 122.5 dots, 245 half-dots a second.
inline constexpr double kHalfDotsPerSecond = 245.0;

class ToneDetector {
 public:
  ToneDetector(int sample_rate, double tone_hz);

  // One strength (0..1) for each sample of `in`, into `out` (at least as long).
  // Strength n stands for the audio delay_samples() before sample n.
  void process(std::span<const float> in, std::span<float> out);
  int delay_samples() const { return static_cast<int>(length_ - 1); }
  static int delay_samples_at(int sample_rate) {
    return static_cast<int>(mean_length(sample_rate) - 1);
  }

 private:
  // One half-dot, made odd so that the triangle's delay is a whole sample count.
  static size_t mean_length(int sample_rate);

  using Complex = std::complex<double>;
  struct RunningMean {
    explicit RunningMean(size_t length) : values(length) {}
    Complex add(Complex value);
    void resum();
    std::vector<Complex> values;
    size_t next = 0;
    Complex sum{};
  };

  size_t length_;  // samples of one running mean: one half-dot, odd
  Complex oscillator_{1.0, 0.0};
  Complex rotation_;
  RunningMean first_;
  RunningMean second_;
  RunningMean wide_;  // the band around: a running mean a quarter of a half-dot long
  double wide_peak_ = 0.0;
  size_t until_resum_;

  double peak_ = 0.0;
  double attack_;  // share of the step taken per sample while the envelope is above
  double decay_;   // factor per sample while it is below
  double band_power_ = 0.0;
  double band_follow_;
  double dc_in_ = 0.0;
  double dc_out_ = 0.0;
};

}  // namespace torvak
