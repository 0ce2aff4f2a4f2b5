// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/tone_search.h"

#include <algorithm>
#include <cmath>

#include "host/audio/hell_mode.h"

namespace torvak {

namespace {

// At Feld-Hell's speed; times scale with the half-dot, widths with the speed.
// A spectrum about 64 half-dots long (a quarter second), and at least 1024 points: its
// bins (4 Hz) are narrower than anything that moves the line (fading spreads it by 1 Hz
// at most).
constexpr double kSpectrumHalfDots = 64;
// The mean over the spectra of the last second.
constexpr double kMeanSeconds = 1.0;
// ... and over the last quarter second: whether the followed line has just gone.
constexpr double kRecentSeconds = 0.25;
// The line has gone when it falls this far below its level while it was held (13 dB:
// deeper than all but the rarest fades, far shallower than a signal that stops).
constexpr double kGoneShare = 0.05;
// A signal is let go when its line has not stood clear for this long (a fade is shorter).
constexpr double kHoldSeconds = 4.0;
// A Hell signal's own band: its line is the strongest within this of itself.
constexpr double kOwnBandHz = 100;
// How far the tone may move from one spectrum to the next while it is followed.
constexpr double kFollowHz = 20;
// FSK: the keyed (lower) tone's line counts this much against the unkeyed one's. The
// unkeyed tone sounds most of the time, so a tone heard alone (an idle transmitter) is
// taken for the upper one, and a line is never taken for its pair's other half.
constexpr double kLowerWeight = 0.5;
// The noise floor is taken from this far either side of the tone ...
constexpr double kFloorHz = 500;
// ... as the level a fifth of the bins stay below (the signal's own bins, its keying's
// sidebands and a neighbour's are above it) ...
constexpr double kFloorShare = 0.2;
// ... which noise alone stays below as often as a normal variable stays 0.84 standard
// deviations below its mean.
constexpr double kFloorDeviations = -0.84;
// A line stands clear when noise alone would reach it as seldom as a normal variable
// this many standard deviations: to be found (noise makes one about once in ten minutes
// within the window), and to be held.
constexpr double kFindDeviations = 5.0;
constexpr double kHoldDeviations = 3.0;
// No line is found before the mean holds this many spectra's worth.
constexpr double kFewestSpectra = 2;
// A followed tone moves this share of the way to the line each spectrum.
constexpr double kFollowShare = 0.3;
// The floor is at least this share of the strongest bin (a clean recording's floor
// is its rounding) ...
constexpr double kDynamicRange = 1e-6;
// ... and at least this.
constexpr double kMinFloor = 1e-12;

// A mean of n spectra of noise alone, against the noise's mean: the value it stays
// under as often as a normal variable stays under `deviations` (Wilson and Hilferty's
// approximation of the chi-squared distribution, 2n degrees of freedom).
double noise_share(double spectra, double deviations) {
  const double spread = 2.0 / (9.0 * 2.0 * spectra);
  const double root = 1.0 - spread + deviations * std::sqrt(spread);
  return root * root * root;
}

size_t spectrum_points(int rate, double half_dots_per_second) {
  const double wanted = kSpectrumHalfDots * rate / half_dots_per_second;
  return size_t{1} << static_cast<unsigned>(std::max(10L, std::lround(std::log2(wanted))));
}

}  // namespace

ToneSearch::ToneSearch(int sample_rate, double half_dots_per_second, double shift_hz,
                       double tone_hz, bool follow)
    : spectrum_(std::make_unique<Spectrum>(sample_rate,
                                           spectrum_points(sample_rate, half_dots_per_second))),
      hop_(spectrum_->points() / 2),
      follow_(follow),
      samples_(spectrum_->points()),
      mean_(spectrum_->bins()),
      recent_(spectrum_->bins()),
      scores_(spectrum_->bins()),
      sorted_(spectrum_->bins()),
      set_hz_(tone_hz),
      tone_hz_(tone_hz) {
  const double speed = half_dots_per_second / kFeldHalfDotsPerSecond;
  const double bin_hz = spectrum_->bin_hz();
  shift_bins_ = shift_hz / bin_hz;
  own_band_bins_ = std::max(kOwnBandHz * speed, 1.2 * shift_hz) / bin_hz;
  follow_bins_ = std::max(kFollowHz * speed / bin_hz, 2.0);
  search_bins_ = kSearchHz / bin_hz;
  floor_bins_ = kFloorHz * std::max(speed, 1.0) / bin_hz;
  const double hop_s = static_cast<double>(hop_) / sample_rate;
  smoothing_ = 1.0 - std::exp(-hop_s / (kMeanSeconds / speed));
  recent_smoothing_ = 1.0 - std::exp(-hop_s / (kRecentSeconds / speed));
  held_smoothing_ = 1.0 - std::exp(-hop_s / (kHoldSeconds / speed));
  hold_spectra_ = kHoldSeconds / speed / hop_s;
}

void ToneSearch::set_tone(double tone_hz, bool near) {
  set_hz_ = tone_hz;
  tone_hz_ = tone_hz;
  near_ = near;
  holding_ = false;
  gone_ = false;
  unclear_spectra_ = 0;
}

void ToneSearch::take_over(const ToneSearch& earlier) {
  set_hz_ = earlier.set_hz_;
  tone_hz_ = earlier.tone_hz_;
  holding_ = earlier.holding_;
  near_ = earlier.near_;
  gone_ = earlier.gone_;
  held_level_ = earlier.held_level_;
  unclear_spectra_ = 0;
}

void ToneSearch::add(std::span<const float> samples) {
  while (!samples.empty()) {
    const size_t n = std::min(samples.size(), samples_.size() - filled_);
    std::copy_n(samples.begin(), n, samples_.begin() + static_cast<ptrdiff_t>(filled_));
    filled_ += n;
    samples = samples.subspan(n);
    if (filled_ == samples_.size()) {
      analyse();
      std::copy(samples_.begin() + static_cast<ptrdiff_t>(hop_), samples_.end(), samples_.begin());
      filled_ -= hop_;
    }
  }
}

double ToneSearch::score_of(const std::vector<double>& power, double bin) const {
  const auto at = [&power](double b) {
    const double clamped = std::clamp(b, 0.0, static_cast<double>(power.size() - 1));
    const auto low = static_cast<size_t>(clamped);
    const size_t high = std::min(low + 1, power.size() - 1);
    return power[low] + (power[high] - power[low]) * (clamped - static_cast<double>(low));
  };
  if (shift_bins_ == 0) return at(bin);
  return kLowerWeight * at(bin - shift_bins_ / 2) + at(bin + shift_bins_ / 2);
}

std::pair<size_t, size_t> ToneSearch::bins_within(double low, double high) const {
  const double last = static_cast<double>(scores_.size() - 2);
  const auto first = static_cast<size_t>(std::clamp(std::ceil(low), 1.0, last));
  const auto end = static_cast<size_t>(std::clamp(std::floor(high) + 1, 1.0, last + 1));
  return {first, std::max(first, end)};
}

size_t ToneSearch::strongest(double low, double high) const {
  const auto [first, end] = bins_within(low, high);
  size_t best = first;
  for (size_t k = first; k < end; ++k) {
    if (scores_[k] > scores_[best]) best = k;
  }
  return best;
}

bool ToneSearch::stands_clear(size_t bin, double deviations) const {
  const double floor = (shift_bins_ == 0 ? 1.0 : 1.0 + kLowerWeight) * noise_floor_;
  if (effective_spectra_ < kFewestSpectra ||
      scores_[bin] <= floor * noise_share(effective_spectra_, deviations)) {
    return false;
  }
  const double b = static_cast<double>(bin);
  return strongest(b - own_band_bins_, b + own_band_bins_) == bin;
}

double ToneSearch::peak_hz(size_t bin) const {
  // A parabola through the logarithms of the bin and its neighbours.
  const double below = std::log(std::max(scores_[bin - 1], kMinFloor));
  const double at = std::log(std::max(scores_[bin], kMinFloor));
  const double above = std::log(std::max(scores_[bin + 1], kMinFloor));
  const double curve = below - 2 * at + above;
  const double offset = curve < 0 ? std::clamp(0.5 * (below - above) / curve, -0.5, 0.5) : 0.0;
  return (static_cast<double>(bin) + offset) * spectrum_->bin_hz();
}

void ToneSearch::analyse() {
  spectrum_->analyse_power(samples_);
  const std::span<const double> power = spectrum_->bin_power();
  // The mean since the start, until it is as long as the smoothing's.
  const double weight = std::max(1.0 / (spectra_ + 1), smoothing_);
  spectra_ += 1;
  effective_spectra_ =
      1.0 / ((1 - weight) * (1 - weight) / std::max(effective_spectra_, 1.0) + weight * weight);
  const double recent_weight = std::max(weight, recent_smoothing_);
  double strongest_power = 0;
  for (size_t k = 0; k < mean_.size(); ++k) {
    mean_[k] += (power[k] - mean_[k]) * weight;
    recent_[k] += (power[k] - recent_[k]) * recent_weight;
    strongest_power = std::max(strongest_power, mean_[k]);
  }
  if (shift_bins_ == 0) {
    std::copy(mean_.begin(), mean_.end(), scores_.begin());
  } else {
    for (size_t k = 0; k < scores_.size(); ++k)
      scores_[k] = score_of(mean_, static_cast<double>(k));
  }

  // The floor around the tone.
  const double centre = bin_of(tone_hz_);
  const auto [first, end] = bins_within(centre - floor_bins_, centre + floor_bins_);
  const size_t count = end - first;
  std::copy_n(mean_.begin() + static_cast<ptrdiff_t>(first), count, sorted_.begin());
  const auto share =
      sorted_.begin() + static_cast<ptrdiff_t>(static_cast<double>(count) * kFloorShare);
  std::nth_element(sorted_.begin(), share, sorted_.begin() + static_cast<ptrdiff_t>(count));
  noise_floor_ = std::max({*share / noise_share(effective_spectra_, kFloorDeviations),
                           strongest_power * kDynamicRange, kMinFloor});
  noise_variance_ = noise_floor_ / spectrum_->noise_power_per_variance();

  // Followed or not, the tone stays within the window around the set tone.
  const double window = follow_ ? search_bins_ : follow_bins_;
  const double window_low = bin_of(set_hz_) - window;
  const double window_high = bin_of(set_hz_) + window;
  if (holding_) {
    const double at = bin_of(tone_hz_);
    const size_t bin = strongest(std::max(at - follow_bins_, window_low),
                                 std::min(at + follow_bins_, window_high));
    const double recent = score_of(recent_, static_cast<double>(bin));
    gone_ = recent < kGoneShare * held_level_;
    if (!gone_) held_level_ += (recent - held_level_) * std::max(weight, held_smoothing_);
    if (stands_clear(bin, kHoldDeviations)) {
      unclear_spectra_ = 0;
      if (follow_) tone_hz_ += (peak_hz(bin) - tone_hz_) * kFollowShare;
    } else if (++unclear_spectra_ > hold_spectra_) {
      holding_ = false;
      tone_hz_ = set_hz_;
    }
    return;
  }
  // Not holding a signal: the strongest line in the window that stands clear (near
  // the set tone only, when it was set on a signal).
  const double search = near_ ? follow_bins_ : window;
  const auto [low, high] = bins_within(bin_of(set_hz_) - search, bin_of(set_hz_) + search);
  size_t found = 0;
  for (size_t k = low; k < high; ++k) {
    if ((found == 0 || scores_[k] > scores_[found]) && stands_clear(k, kFindDeviations)) found = k;
  }
  if (found == 0) return;
  holding_ = true;
  near_ = false;
  gone_ = false;
  held_level_ = score_of(recent_, static_cast<double>(found));
  unclear_spectra_ = 0;
  if (follow_) tone_hz_ = peak_hz(found);
}

}  // namespace torvak
