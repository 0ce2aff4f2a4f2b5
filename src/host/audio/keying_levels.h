// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed level of a Hell signal, followed through fading: the level a keyed dot
// reaches, learnt from the moments judged keyed.
//
// The envelope e of a filter matched to the keying (the tone mixed down, scaled so that
// a steady tone of amplitude A reads A) is Rice-distributed around the tone's level a
// while it sounds and Rayleigh-distributed while it does not, both with the noise's
// power N (E[e^2] of noise alone, which comes from elsewhere: the band's noise floor
// beside the signal). How likely a moment is keyed follows from the likelihood ratio
// exp(ln I0(2 a e / N) - a^2 / N) and the share of keyed half-dots.
//
// Each step (a half-dot) brings the filter's envelope in the middle of the newest dot
// and the peak over that dot of a shorter mean (one that reaches a on the flat top of
// any run of two half-dots or more, edges and all: the detector's). The level's square
// is the mean of the peaks' squares over a window, each weighted by how likely its
// dot's middle is keyed, less what noise adds to a peak: one step of
// expectation-maximisation a step. The window is centred on the moment the level is
// for: long against a half-dot, short against CCIR fading's 0.5 to 1 Hz. Each moment
// is judged as it comes in, and again with the level of the window centred on it as it
// passes the middle (the level a signal's first moments were judged with is not yet
// the signal's). Where the window holds no keying, the level stays, falling slowly.
//
// FSK Hell has an envelope for each tone (what each filter hears of the other tone
// taken out) and three cases: the keyed (lower) tone sounds, the unkeyed (upper) one
// does, or neither. Each tone has its own level: a fade can take one tone and spare
// the other.
#pragma once

#include <cstddef>
#include <vector>

namespace torvak {

class KeyingLevels {
 public:
  // A window of `window` steps, centred `window / 2` steps behind the newest; without
  // keying the level falls by `fall` a step. Two tones when `two_tones`.
  KeyingLevels(size_t window, double fall, bool two_tones);

  // One step: the envelopes in the middle of the newest dot and the peaks over it of
  // the dot's mean, and the noise's power in each.
  void learn(const double middle[2], const double peak[2], double noise, double peak_noise);

  double keyed_level() const { return level_[0]; }
  double unkeyed_level() const { return level_[1]; }
  double noise() const { return noise_; }

 private:
  struct Tone {
    std::vector<double> middles;  // each step of the window: the envelope judged
    std::vector<double> peaks;    // ... and its dot's peak
    std::vector<double> weights;  // how likely the tone sounded, as last judged
    double weighted_sum = 0;      // of weight x peak^2
    double weight_sum = 0;
    double peak_square = 0;  // E[peak^2] while the tone sounds
    void put(size_t at, double weight);
  };
  // Judges the moment at `at` (its envelopes stored) with the level now.
  void judge_at(size_t at);
  // How likely each tone sounds, given the envelopes.
  void judge(double keyed, double unkeyed, double& keyed_weight, double& unkeyed_weight) const;

  bool two_tones_;
  double fall_;
  std::vector<Tone> tones_;
  size_t next_ = 0;
  size_t window_;
  double level_[2] = {0, 0};
  double noise_ = 0;
  double peak_noise_ = 0;
};

}  // namespace torvak
