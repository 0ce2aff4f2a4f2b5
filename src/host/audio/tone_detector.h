// SPDX-License-Identifier: GPL-3.0-or-later
// The strength of a Hell keying in audio: a band-pass around the tone as wide as the
// keying's half-dots, its envelope, and a slow automatic gain that takes the keyed
// level as full strength. A tone keyed on and off shows its envelope; two tones (FSK
// Hell) show the keyed tone's strength against the unkeyed one's.
//
// The band-pass is the tone mixed down to 0 Hz and two running means of one half-dot
// each (a triangle 2 half-dots long, linear phase): at Feld-Hell's 245 half-dots a
// second its response is 6 dB down 110 Hz from the tone and has its first null at
// 245 Hz. Every time below is given for Feld-Hell and scales with the half-dot.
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
//
// With two tones, each has its own band-pass, and the gain follows the stronger. Each
// band-pass also hears the other tone, as much as its response at the shift; that is
// taken out, which leaves the two tones' own strengths k and u. Where they add up to
// less than full strength (no signal, or noise), k is shown as a keyed tone's strength
// would be; where they reach it, the two are compared: (1 + k - u) / 2, half strength
// where they are equal. Silence reads 0, the keyed tone 1, the unkeyed tone 0.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "host/audio/hell_mode.h"

namespace torvak {

// The lowest rate every received audio stream is brought to before detection.
inline constexpr int kDetectorRateHz = 8000;

// The rate that gives a half-dot of `half_dots_per_second` at least ten samples: 8000,
// or a multiple of it.
int detector_rate_for(double half_dots_per_second);

struct Keying {
  double tone_hz = 1000;
  double half_dots_per_second = kFeldHalfDotsPerSecond;
  double shift_hz = 0;  // 0: one tone keyed on and off; else FSK, the lower tone keyed
};

class ToneDetector {
 public:
  ToneDetector(int sample_rate, const Keying& keying);

  // Listens for another tone from the next sample on; the gain keeps its level.
  void set_tone(double tone_hz);

  // One strength (0..1) for each sample of `in`, into `out` (at least as long).
  // Strength n stands for the audio delay_samples() before sample n.
  void process(std::span<const float> in, std::span<float> out);
  int delay_samples() const { return delay_samples_at(rate_, keying_.half_dots_per_second); }
  static int delay_samples_at(int sample_rate, double half_dots_per_second);
  const Keying& keying() const { return keying_; }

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
  // One tone: mixed down to 0 Hz and through the triangle.
  struct Channel {
    Channel(int rate, double tone_hz, size_t length);
    double envelope(double x);
    void resum();
    Complex oscillator{1.0, 0.0};
    Complex rotation;
    RunningMean first;
    RunningMean second;
  };
  // A peak that rises fast and falls slowly.
  struct Peak {
    void follow(double value, double attack, double decay);
    double level = 0.0;
  };
  struct Envelopes {
    double keyed = 0.0;
    double unkeyed = 0.0;
  };
  double strength(const Envelopes& shown, double reference) const;

  int rate_;
  Keying keying_;
  Channel keyed_;
  std::optional<Channel> unkeyed_;  // with two tones
  double crosstalk_ = 0.0;          // what one tone's band-pass hears of the other
  Complex centre_oscillator_{1.0, 0.0};
  Complex centre_rotation_;
  RunningMean wide_;
  size_t until_resum_;
  // The envelopes waiting to be shown while the gain looks ahead.
  std::vector<Envelopes> ahead_;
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
