// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/tone_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak {

namespace {

// At Feld-Hell's speed (they scale with the half-dot): the gain rises within about
// 2 ms on what it sees 12 ms ahead (an edge, smoothed by the band-pass and a
// transmitter's shaping, takes about that long), and falls slowly.
constexpr double kAttackSeconds = 0.002;
constexpr double kLookAheadSeconds = 0.012;
constexpr double kDecaySeconds = 2.0;
constexpr double kBandSeconds = 2.0;
// The gain's reference is at least this share of the strongest keying in the band
// around the tone ...
constexpr double kNeighbourShare = 0.4;
// ... and of the whole band's RMS level ...
constexpr double kBandShare = 0.25;
// ... and at least this level (-80 dBFS), so that digital silence reads 0.
constexpr double kMinReference = 1e-4;
// Running sums drift by rounding; they are summed afresh this often.
constexpr size_t kResumSamples = 4096;
// The band's level is measured without DC (a sound card's offset is no signal).
constexpr double kDcPole = 0.995;
// At least this many samples to a half-dot.
constexpr double kSamplesPerHalfDot = 10;

double per_sample(double seconds, int rate) {
  return 1.0 - std::exp(-1.0 / (seconds * static_cast<double>(rate)));
}

// How much longer than Feld-Hell's this keying's times are.
double slowness(double half_dots_per_second) {
  return kFeldHalfDotsPerSecond / half_dots_per_second;
}

// One half-dot, made odd so that the triangle's delay is a whole sample count.
size_t mean_length(int rate, double half_dots_per_second) {
  return static_cast<size_t>(std::lround(rate / half_dots_per_second / 2.0)) * 2 + 1;
}

size_t look_ahead(int rate, double half_dots_per_second) {
  return static_cast<size_t>(
      std::lround(kLookAheadSeconds * slowness(half_dots_per_second) * rate));
}

// The triangle's response `hz` away from its tone (1 at the tone).
double triangle_response(int rate, size_t length, double hz) {
  std::complex<double> sum;
  for (size_t n = 0; n < length; ++n) {
    sum += std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  }
  return std::norm(sum) / static_cast<double>(length * length);
}

std::complex<double> rotation_for(int rate, double tone_hz) {
  return std::polar(1.0, -2.0 * std::numbers::pi * tone_hz / rate);
}

}  // namespace

int detector_rate_for(double half_dots_per_second) {
  const double needed = kSamplesPerHalfDot * half_dots_per_second;
  return kDetectorRateHz * std::max(1, static_cast<int>(std::ceil(needed / kDetectorRateHz)));
}

int ToneDetector::delay_samples_at(int sample_rate, double half_dots_per_second) {
  return static_cast<int>(mean_length(sample_rate, half_dots_per_second) - 1 +
                          look_ahead(sample_rate, half_dots_per_second));
}

ToneDetector::Channel::Channel(int rate, double tone_hz, size_t length)
    : rotation(rotation_for(rate, tone_hz)), first(length), second(length) {}

double ToneDetector::Channel::envelope(double x) {
  const Complex mixed = x * oscillator;
  oscillator *= rotation;
  // Mixing halves the tone's amplitude.
  return 2.0 * std::abs(second.add(first.add(mixed)));
}

void ToneDetector::Channel::resum() {
  first.resum();
  second.resum();
  oscillator /= std::abs(oscillator);
}

ToneDetector::ToneDetector(int sample_rate, const Keying& keying)
    : rate_(sample_rate),
      keying_(keying),
      keyed_(sample_rate, keying.tone_hz - keying.shift_hz / 2,
             mean_length(sample_rate, keying.half_dots_per_second)),
      centre_rotation_(rotation_for(sample_rate, keying.tone_hz)),
      wide_(mean_length(sample_rate, keying.half_dots_per_second) / 4 | 1),
      until_resum_(kResumSamples),
      ahead_(look_ahead(sample_rate, keying.half_dots_per_second)),
      attack_(per_sample(kAttackSeconds * slowness(keying.half_dots_per_second), sample_rate)),
      decay_(1.0 - per_sample(kDecaySeconds * slowness(keying.half_dots_per_second), sample_rate)),
      band_follow_(per_sample(kBandSeconds * slowness(keying.half_dots_per_second), sample_rate)) {
  if (keying.shift_hz > 0) {
    const size_t length = mean_length(sample_rate, keying.half_dots_per_second);
    unkeyed_.emplace(sample_rate, keying.tone_hz + keying.shift_hz / 2, length);
    crosstalk_ = triangle_response(sample_rate, length, keying.shift_hz);
  }
}

void ToneDetector::set_tone(double tone_hz) {
  keying_.tone_hz = tone_hz;
  keyed_.rotation = rotation_for(rate_, tone_hz - keying_.shift_hz / 2);
  if (unkeyed_) unkeyed_->rotation = rotation_for(rate_, tone_hz + keying_.shift_hz / 2);
  centre_rotation_ = rotation_for(rate_, tone_hz);
}

ToneDetector::Complex ToneDetector::RunningMean::add(Complex value) {
  sum += value - values[next];
  values[next] = value;
  next = next + 1 == values.size() ? 0 : next + 1;
  return sum / static_cast<double>(values.size());
}

void ToneDetector::RunningMean::resum() {
  sum = Complex{};
  for (const Complex& v : values) sum += v;
}

void ToneDetector::Peak::follow(double value, double attack, double decay) {
  if (value > level) {
    level += (value - level) * attack;
  } else {
    level *= decay;
  }
}

double ToneDetector::strength(const Envelopes& shown, double reference) const {
  if (!unkeyed_) return std::min(shown.keyed / reference, 1.0);
  const double heard_keyed = shown.keyed / reference;
  const double heard_unkeyed = shown.unkeyed / reference;
  const double apart = 1.0 - crosstalk_ * crosstalk_;
  const double keyed = std::max(0.0, (heard_keyed - crosstalk_ * heard_unkeyed) / apart);
  const double unkeyed = std::max(0.0, (heard_unkeyed - crosstalk_ * heard_keyed) / apart);
  const double compared = keyed + unkeyed < 1.0 ? keyed : (1.0 + keyed - unkeyed) / 2.0;
  return std::clamp(compared, 0.0, 1.0);
}

void ToneDetector::process(std::span<const float> in, std::span<float> out) {
  for (size_t i = 0; i < in.size(); ++i) {
    const double x = in[i];
    Envelopes envelopes{keyed_.envelope(x), 0.0};
    if (unkeyed_) envelopes.unkeyed = unkeyed_->envelope(x);
    peak_.follow(std::max(envelopes.keyed, envelopes.unkeyed), attack_, decay_);
    const Complex centred = x * centre_oscillator_;
    centre_oscillator_ *= centre_rotation_;
    wide_peak_.follow(2.0 * std::abs(wide_.add(centred)), attack_, decay_);
    dc_out_ = x - dc_in_ + kDcPole * dc_out_;
    dc_in_ = x;
    band_power_ += (dc_out_ * dc_out_ - band_power_) * band_follow_;

    Envelopes shown = envelopes;
    if (!ahead_.empty()) {
      shown = ahead_[ahead_next_];
      ahead_[ahead_next_] = envelopes;
      ahead_next_ = ahead_next_ + 1 == ahead_.size() ? 0 : ahead_next_ + 1;
    }
    const double reference = std::max({peak_.level, kNeighbourShare * wide_peak_.level,
                                       kBandShare * std::sqrt(band_power_), kMinReference});
    out[i] = static_cast<float>(strength(shown, reference));

    if (--until_resum_ == 0) {
      until_resum_ = kResumSamples;
      keyed_.resum();
      if (unkeyed_) unkeyed_->resum();
      wide_.resum();
      centre_oscillator_ /= std::abs(centre_oscillator_);
    }
  }
}

}  // namespace torvak
