// The strength of a keyed tone in audio: a band-pass around the tone as wide as
// Feld-Hell's 245 half-dots a second, its envelope, and a slow automatic gain that
// takes the keyed level as full strength.
//
// The band-pass is the tone mixed down to 0 Hz and two running means of one half-dot
// each (a triangle 2 half-dots long, linear phase): its response is 6 dB down 110 Hz
// from the tone and has its first null at 245 Hz.
//
// The gain follows the envelope's peak, falling with a 2 s time constant. It looks
// 12 ms ahead: the envelope is shown that much later than the gain sees it, so the gain
// has risen to a new signal before the signal's first edge is shown, and even the first
// pulse after a silence reads at its true width. Its reference never drops below 0.4
// of the peak in the band around the tone (a running mean a quarter of a half-dot
// long: about 900 Hz wide), nor below a quarter of the whole band's RMS level: a
// neighbour whose keying sidebands reach into the band (at peaks -14 dB 200 Hz away)
// stays below half strength once the wanted signal is gone, instead of being raised
// to full strength.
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

  // Listens for another tone from the next sample on; the gain keeps its level.
  void set_tone(double tone_hz);

  // One strength (0..1) for each sample of `in`, into `out` (at least as long).
  // Strength n stands for the audio delay_samples() before sample n.
  void process(std::span<const float> in, std::span<float> out);
  int delay_samples() const { return delay_samples_at(rate_); }
  static int delay_samples_at(int sample_rate);

 private:
  using Complex = std::complex<double>;
  struct RunningMean {
    explicit RunningMean(size_t length) : values(length) {}
    Complex add(Complex value);
    void resum();
    std::vector<Complex> values;
    size_t next = 0;
    Complex sum{};
  };
  // A peak that rises fast and falls slowly.
  struct Peak {
    void follow(double value, double attack, double decay);
    double level = 0.0;
  };

  int rate_;
  Complex oscillator_{1.0, 0.0};
  Complex rotation_;
  RunningMean first_;
  RunningMean second_;
  RunningMean wide_;
  size_t until_resum_;
  // The envelope waiting to be shown while the gain looks ahead.
  std::vector<double> ahead_;
  size_t ahead_next_ = 0;

  double attack_;
  double decay_;
  Peak peak_;
  Peak wide_peak_;
  double band_power_ = 0.0;
  double band_follow_;
  double dc_in_ = 0.0;
  double dc_out_ = 0.0;
};

}  // namespace torvak
