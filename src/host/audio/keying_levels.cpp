// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/keying_levels.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "host/common/bessel.h"

namespace torvak {

namespace {

// The share of keyed half-dots, as a Hell text has them (about a quarter).
constexpr double kKeyedShare = 0.3;
// FSK: the share of time neither tone sounds (within a transmission, none).
constexpr double kNeitherShare = 0.05;
// A moment is judged against a level of at least the noise's: before a signal's level
// is known, silence and noise are not taken for keying, and the signal is.
constexpr double kLeastLevelToNoise = 1.0;
// The noise's power is at least this share of the level's (40 dB: a clean recording's
// rounding is no reason for certainty) ...
constexpr double kMaxSignalToNoise = 1e4;
// ... and at least this (-100 dB against full scale).
constexpr double kMinNoise = 1e-10;
// Without keying in the window, the level falls as if it had this weight.
constexpr double kHoldWeight = 1.0;
// A dot's peak in noise reads this much of the noise's power above the level's square
// (the highest of the about two independent values a dot holds).
constexpr double kPeakNoise = 2.0;

}  // namespace

KeyingLevels::KeyingLevels(size_t window, double fall, bool two_tones)
    : two_tones_(two_tones), fall_(fall), window_(std::max<size_t>(window, 1)) {
  tones_.resize(two_tones ? 2 : 1);
  for (Tone& tone : tones_) {
    tone.middles.assign(window_, 0.0);
    tone.peaks.assign(window_, 0.0);
    tone.weights.assign(window_, 0.0);
  }
}

void KeyingLevels::judge(double keyed, double unkeyed, double& keyed_weight,
                         double& unkeyed_weight) const {
  const double least = kLeastLevelToNoise * std::sqrt(noise_);
  // ln of the likelihood that a tone of `level` is in an envelope `e`, against noise.
  const auto sounding = [this, least](double e, double level) {
    const double a = std::max(level, least);
    return log_bessel_i0(2.0 * a * e / noise_) - a * a / noise_;
  };
  if (!two_tones_) {
    const double odds = std::log(kKeyedShare / (1.0 - kKeyedShare)) + sounding(keyed, level_[0]);
    keyed_weight = 1.0 / (1.0 + std::exp(-std::clamp(odds, -60.0, 60.0)));
    unkeyed_weight = 0;
    return;
  }
  // Each case against "neither", as exp(k) / (1 + exp(k) + exp(u)) without overflow.
  const double on = 1.0 - kNeitherShare;
  const double k = std::log(on * kKeyedShare / kNeitherShare) + sounding(keyed, level_[0]);
  const double u =
      std::log(on * (1.0 - kKeyedShare) / kNeitherShare) + sounding(unkeyed, level_[1]);
  const double top = std::max({k, u, 0.0});
  const double ek = std::exp(k - top);
  const double eu = std::exp(u - top);
  const double all = ek + eu + std::exp(-top);
  keyed_weight = ek / all;
  unkeyed_weight = eu / all;
}

void KeyingLevels::Tone::put(size_t at, double weight) {
  const double peak_sq = peaks[at] * peaks[at];
  weighted_sum += (weight - weights[at]) * peak_sq;
  weight_sum += weight - weights[at];
  weights[at] = weight;
}

void KeyingLevels::judge_at(size_t at) {
  double weights[2] = {0, 0};
  judge(tones_[0].middles[at], two_tones_ ? tones_[1].middles[at] : 0.0, weights[0], weights[1]);
  for (size_t t = 0; t < tones_.size(); ++t) tones_[t].put(at, weights[t]);
}

void KeyingLevels::learn(const double middle[2], const double peak[2], double noise,
                         double peak_noise) {
  const double strongest = std::max(level_[0], level_[1]);
  const double least = std::max(strongest * strongest / kMaxSignalToNoise, kMinNoise);
  noise_ = std::max(noise, least);
  peak_noise_ = std::max(peak_noise, least);
  for (size_t t = 0; t < tones_.size(); ++t) {
    Tone& tone = tones_[t];
    tone.put(next_, 0.0);  // the oldest step leaves
    tone.middles[next_] = middle[t];
    tone.peaks[next_] = peak[t];
  }
  judge_at(next_);
  judge_at((next_ + window_ - window_ / 2) % window_);
  next_ = next_ + 1 == window_ ? 0 : next_ + 1;
  if (next_ == 0) {
    // The running sums drift by rounding: summed afresh once a window.
    for (Tone& tone : tones_) {
      tone.weighted_sum = 0;
      for (size_t i = 0; i < window_; ++i) {
        tone.weighted_sum += tone.weights[i] * tone.peaks[i] * tone.peaks[i];
      }
      tone.weight_sum = std::accumulate(tone.weights.begin(), tone.weights.end(), 0.0);
    }
  }
  for (size_t t = 0; t < tones_.size(); ++t) {
    Tone& tone = tones_[t];
    tone.peak_square = (std::max(tone.weighted_sum, 0.0) + kHoldWeight * fall_ * tone.peak_square) /
                       (std::max(tone.weight_sum, 0.0) + kHoldWeight);
    level_[t] = std::sqrt(std::max(tone.peak_square - kPeakNoise * peak_noise_, 0.0));
  }
}

}  // namespace torvak
