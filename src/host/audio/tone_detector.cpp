// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/tone_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak {

namespace {

// In half-dots (they scale with the keying's speed): how far the tuning looks ahead of
// the filter, and half the window the keyed level is followed over (at least
// kLevelSeconds: fading is as fast in every mode, and a fast mode has more half-dots to
// learn from).
constexpr double kAheadHalfDots = 96;
constexpr double kLevelHalfDots = 32;
constexpr double kLevelSeconds = 0.125;
// The level is learnt once a half-dot, from the peak over the dot up to it ...
constexpr double kStepsPerHalfDot = 1;
// ... and without keying falls with this time constant (at Feld-Hell's speed).
constexpr double kFallSeconds = 2;
// A signal found, or lost, is shown, or no longer shown, over a dot.
constexpr double kPresenceHalfDots = 2;
// Noise alone reads about this share of its RMS in the envelope (a Rayleigh
// distribution's mean is 0.886 of it), and shows as nothing.
constexpr double kNoiseMean = 0.9;
// Running sums drift by rounding; they are summed afresh this often.
constexpr size_t kResumSamples = 4096;
// At least this many samples to a half-dot.
constexpr double kSamplesPerHalfDot = 10;

double samples_per_half_dot(int rate, double half_dots_per_second) {
  return rate / half_dots_per_second;
}

size_t samples_of(int rate, double half_dots_per_second, double half_dots) {
  return static_cast<size_t>(
      std::lround(half_dots * samples_per_half_dot(rate, half_dots_per_second)));
}

size_t level_half_window(int rate, double half_dots_per_second) {
  return std::max(samples_of(rate, half_dots_per_second, kLevelHalfDots),
                  static_cast<size_t>(std::lround(kLevelSeconds * rate)));
}

// A running mean `half_dots` long: the odd number of samples nearest to it, so that
// its delay is a whole number of samples.
size_t mean_length(int rate, double half_dots_per_second, double half_dots) {
  const double wanted = half_dots * samples_per_half_dot(rate, half_dots_per_second);
  return static_cast<size_t>(std::max(0L, std::lround((wanted - 1) / 2))) * 2 + 1;
}

size_t dot_length(int rate, double half_dots_per_second) {
  return mean_length(rate, half_dots_per_second, 2);
}

size_t half_dot_length(int rate, double half_dots_per_second) {
  return mean_length(rate, half_dots_per_second, 1);
}

// The level is the peak of a mean a dot and a half long: within the flat top of a run
// of two half-dots keyed with edges up to a quarter of a dot (fldigi's 2 ms) and
// almost so with longer ones, and as deaf to a neighbour 200 Hz away as a dot's. It is
// a running mean of 1.25 half-dots after one of a quarter, which takes out the ripple
// at twice the tone that mixing leaves (a peak would pick its crests).
size_t peak_length(int rate, double half_dots_per_second) {
  return mean_length(rate, half_dots_per_second, 1.25);
}

size_t peak_smoothing_length(int rate, double half_dots_per_second) {
  return mean_length(rate, half_dots_per_second, 0.25);
}

// The taps of a running mean `first` long after one `second` long.
std::vector<double> two_means(size_t first, size_t second) {
  std::vector<double> taps(first + second - 1);
  for (size_t i = 0; i < first; ++i) {
    for (size_t j = 0; j < second; ++j) taps[i + j] += 1.0 / static_cast<double>(first * second);
  }
  return taps;
}

// The filter's taps: a dot's running mean, then a half-dot's.
std::vector<double> filter_taps(int rate, double half_dots_per_second) {
  return two_means(dot_length(rate, half_dots_per_second),
                   half_dot_length(rate, half_dots_per_second));
}

std::complex<double> rotation_for(int rate, double tone_hz) {
  return std::polar(1.0, -2.0 * std::numbers::pi * tone_hz / rate);
}

// The filter's response `hz` away from its tone (1 at the tone).
double filter_response(const std::vector<double>& taps, int rate, double hz) {
  std::complex<double> sum;
  for (size_t n = 0; n < taps.size(); ++n) {
    sum += taps[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  }
  return std::abs(sum);
}

size_t learning_step(int rate, double half_dots_per_second) {
  return std::max<size_t>(
      1, static_cast<size_t>(
             std::lround(samples_per_half_dot(rate, half_dots_per_second) / kStepsPerHalfDot)));
}

// The grey (0..1) as a strength: the on/off detector's half at half the level, and the
// level at kLevelStrength.
double strength_of(double grey) {
  constexpr double kHalf = 0.5;
  return grey <= kHalf ? grey : kHalf + (grey - kHalf) * (kLevelStrength - kHalf) / (1 - kHalf);
}

}  // namespace

int detector_rate_for(double half_dots_per_second) {
  const double needed = kSamplesPerHalfDot * half_dots_per_second;
  return kDetectorRateHz * std::max(1, static_cast<int>(std::ceil(needed / kDetectorRateHz)));
}

int ToneDetector::delay_samples_at(int sample_rate, double half_dots_per_second) {
  return static_cast<int>(samples_of(sample_rate, half_dots_per_second, kAheadHalfDots) +
                          (dot_length(sample_rate, half_dots_per_second) - 1) / 2 +
                          (half_dot_length(sample_rate, half_dots_per_second) - 1) / 2 +
                          level_half_window(sample_rate, half_dots_per_second));
}

void ToneDetector::RunningMean::resum() {
  sum = {};
  for (const std::complex<double>& v : values) sum += v;
}

ToneDetector::Channel::Channel(int rate, double tone_hz, size_t dot_samples,
                               size_t half_dot_samples, size_t peak_samples,
                               size_t peak_smoothing_samples)
    : rotation(rotation_for(rate, tone_hz)),
      dot(dot_samples),
      half_dot(half_dot_samples),
      peak(peak_samples),
      peak_smoothing(peak_smoothing_samples) {}

void ToneDetector::Channel::tune(int rate, double tone_hz) {
  rotation = rotation_for(rate, tone_hz);
}

double ToneDetector::Channel::envelope(double x, double& peak_square) {
  const std::complex<double> mixed = x * oscillator;
  oscillator *= rotation;
  // Mixing halves the tone's amplitude.
  peak_square = 4.0 * std::norm(peak.add(peak_smoothing.add(mixed)));
  return 2.0 * std::sqrt(std::norm(half_dot.add(dot.add(mixed))));
}

void ToneDetector::Channel::resum() {
  dot.resum();
  half_dot.resum();
  peak.resum();
  peak_smoothing.resum();
  oscillator /= std::abs(oscillator);
}

double ToneDetector::Delay::pass(double value) {
  if (values.empty()) return value;
  const double out = values[next];
  values[next] = value;
  next = next + 1 == values.size() ? 0 : next + 1;
  return out;
}

ToneDetector::ToneDetector(int sample_rate, const Keying& keying, bool follow)
    : rate_(sample_rate),
      keying_(keying),
      search_(sample_rate, keying.half_dots_per_second, keying.shift_hz, keying.tone_hz, follow),
      tuned_hz_(keying.tone_hz),
      ahead_(samples_of(sample_rate, keying.half_dots_per_second, kAheadHalfDots)),
      crosstalk_(keying.shift_hz > 0
                     ? filter_response(filter_taps(sample_rate, keying.half_dots_per_second),
                                       sample_rate, keying.shift_hz)
                     : 0.0),
      levels_(
          2 * level_half_window(sample_rate, keying.half_dots_per_second) /
              learning_step(sample_rate, keying.half_dots_per_second),
          std::exp(
              -static_cast<double>(learning_step(sample_rate, keying.half_dots_per_second)) /
              (kFallSeconds * kFeldHalfDotsPerSecond / keying.half_dots_per_second * sample_rate)),
          keying.shift_hz > 0),
      step_(learning_step(sample_rate, keying.half_dots_per_second)),
      until_step_(step_),
      presence_step_(1.0 / (kPresenceHalfDots *
                            samples_per_half_dot(sample_rate, keying.half_dots_per_second))),
      until_resum_(kResumSamples) {
  const size_t middle = level_half_window(sample_rate, keying.half_dots_per_second);
  const int tones = keying.shift_hz > 0 ? 2 : 1;
  for (int t = 0; t < tones; ++t) {
    channels_.emplace_back(sample_rate, keying.tone_hz,
                           dot_length(sample_rate, keying.half_dots_per_second),
                           half_dot_length(sample_rate, keying.half_dots_per_second),
                           peak_length(sample_rate, keying.half_dots_per_second),
                           peak_smoothing_length(sample_rate, keying.half_dots_per_second));
    middle_.emplace_back(middle);
  }
  // White noise of variance s2 a sample reads 4 s2 x (the sum of the taps' squares) in
  // the envelope's square; taking out what one filter hears of the other tone adds the
  // other's noise.
  const auto noise_scale = [](const std::vector<double>& taps, double crosstalk) {
    double power = 0;
    for (const double tap : taps) power += tap * tap;
    const double share = 1.0 - crosstalk * crosstalk;
    return 4.0 * power * (1.0 + crosstalk * crosstalk) / (share * share);
  };
  noise_scale_ = noise_scale(filter_taps(sample_rate, keying.half_dots_per_second), crosstalk_);
  // Two tones: the level from the whole filter (the peak's shorter mean hears too
  // much of the other tone to take it out).
  peak_noise_scale_ =
      channels_.size() > 1
          ? noise_scale_
          : noise_scale(two_means(peak_length(sample_rate, keying.half_dots_per_second),
                                  peak_smoothing_length(sample_rate, keying.half_dots_per_second)),
                        0.0);
  retune();
}

void ToneDetector::retune() {
  tuned_hz_ = search_.tone_hz();
  const double half_shift = keying_.shift_hz / 2;
  channels_[0].tune(rate_, tuned_hz_ - half_shift);
  if (channels_.size() > 1) channels_[1].tune(rate_, tuned_hz_ + half_shift);
}

void ToneDetector::set_tone(double tone_hz) {
  keying_.tone_hz = tone_hz;
  search_.set_tone(tone_hz, true);
  retune();
}

void ToneDetector::tune_as(const ToneDetector& earlier) {
  keying_.tone_hz = earlier.keying_.tone_hz;
  search_.take_over(earlier.search_);
  presence_ = earlier.presence_;
  heard_until_ = earlier.heard_until_ - earlier.samples_;
  retune();
}

void ToneDetector::process(std::span<const float> in, std::span<float> out) {
  // In pieces that end where the search has a new spectrum: the tone moves there.
  while (!in.empty()) {
    const size_t n = std::min(in.size(), search_.samples_to_next());
    run(in.first(n), out.first(n));
    search_.add(in.first(n));
    if (search_.tone_hz() != tuned_hz_) retune();
    in = in.subspan(n);
    out = out.subspan(n);
  }
}

void ToneDetector::follow_levels() {
  // A tone at its level reads 1 where it stands well clear of the noise, and less as
  // it sinks into it (a fade): the noise is not raised with the signal.
  const double noise = levels_.noise();
  const double levels[2] = {levels_.keyed_level(), levels_.unkeyed_level()};
  for (size_t t = 0; t < 2; ++t) {
    gains_[t] = levels[t] / (levels[t] * levels[t] + noise);
  }
  noise_mean_ = kNoiseMean * std::sqrt(noise);
}

double ToneDetector::shade(double keyed, double unkeyed) const {
  const double k = std::max(0.0, (keyed - noise_mean_) * gains_[0]);
  if (channels_.size() == 1) return std::min(k, 1.0);
  // Where the tones' strengths add up to less than a full tone (no signal, or noise), k
  // shows as a keyed tone's would; where they reach it, the two are compared: half
  // where they are equal.
  const double u = std::max(0.0, (unkeyed - noise_mean_) * gains_[1]);
  return std::clamp(k + u < 1.0 ? k : (1.0 + k - u) / 2.0, 0.0, 1.0);
}

void ToneDetector::apart(double& keyed, double& unkeyed, double crosstalk) {
  const double share = 1.0 - crosstalk * crosstalk;
  const double k = std::max(0.0, (keyed - crosstalk * unkeyed) / share);
  unkeyed = std::max(0.0, (unkeyed - crosstalk * keyed) / share);
  keyed = k;
}

void ToneDetector::run(std::span<const float> in, std::span<float> out) {
  // A signal heard is shown from as soon as the search hears it (it looks ahead), and
  // until the audio it was last heard in has been shown.
  if (search_.hears_signal()) heard_until_ = samples_ + static_cast<int64_t>(delay_samples());
  const bool two_tones = channels_.size() > 1;
  for (size_t i = 0; i < in.size(); ++i) {
    const double x = ahead_.pass(in[i]);
    double keyed_peak = 0;
    double keyed = channels_[0].envelope(x, keyed_peak);
    double unkeyed = 0;
    double unkeyed_peak = 0;
    if (two_tones) {
      // Each tone's own envelope: what each filter hears of the other tone taken out.
      unkeyed = channels_[1].envelope(x, unkeyed_peak);
      apart(keyed, unkeyed, crosstalk_);
      keyed_peak = keyed * keyed;
      unkeyed_peak = unkeyed * unkeyed;
    }
    // The level is learnt from the peak of the level's mean over a dot, judged by the
    // filter's envelope in the dot's middle.
    step_peak_[0] = std::max(step_peak_[0], keyed_peak);
    step_peak_[1] = std::max(step_peak_[1], unkeyed_peak);
    if (--until_step_ == 0) {
      until_step_ = step_;
      const double peak[2] = {std::sqrt(std::max(step_peak_[0], last_peak_[0])),
                              std::sqrt(std::max(step_peak_[1], last_peak_[1]))};
      const double variance = search_.noise_variance();
      levels_.learn(last_step_, peak, noise_scale_ * variance, peak_noise_scale_ * variance);
      follow_levels();
      last_step_[0] = keyed;
      last_step_[1] = unkeyed;
      last_peak_[0] = step_peak_[0];
      last_peak_[1] = step_peak_[1];
      step_peak_[0] = step_peak_[1] = 0;
    }
    const double keyed_middle = middle_[0].pass(keyed);
    const double unkeyed_middle = two_tones ? middle_[1].pass(unkeyed) : 0.0;
    const double present = samples_++ < heard_until_ ? 1.0 : 0.0;
    presence_ = present > presence_ ? std::min(presence_ + presence_step_, present)
                                    : std::max(presence_ - presence_step_, present);
    const double grey = presence_ > 0 ? shade(keyed_middle, unkeyed_middle) : 0.0;
    out[i] = static_cast<float>(strength_of(grey * presence_));

    if (--until_resum_ == 0) {
      until_resum_ = kResumSamples;
      for (Channel& channel : channels_) channel.resum();
    }
  }
}

}  // namespace torvak
