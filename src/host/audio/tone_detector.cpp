#include "host/audio/tone_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak {

namespace {

// The gain rises within about 2 ms on what it sees 12 ms ahead (an edge, smoothed by
// the band-pass and a transmitter's shaping, takes about that long), and falls slowly.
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

double per_sample(double seconds, int rate) {
  return 1.0 - std::exp(-1.0 / (seconds * static_cast<double>(rate)));
}

// One half-dot, made odd so that the triangle's delay is a whole sample count.
size_t mean_length(int rate) {
  return static_cast<size_t>(std::lround(rate / kHalfDotsPerSecond / 2.0)) * 2 + 1;
}

size_t look_ahead(int rate) {
  return static_cast<size_t>(std::lround(kLookAheadSeconds * rate));
}

}  // namespace

int ToneDetector::delay_samples_at(int sample_rate) {
  return static_cast<int>(mean_length(sample_rate) - 1 + look_ahead(sample_rate));
}

ToneDetector::ToneDetector(int sample_rate, double tone_hz)
    : rate_(sample_rate),
      rotation_(std::polar(1.0, -2.0 * std::numbers::pi * tone_hz / sample_rate)),
      first_(mean_length(sample_rate)),
      second_(mean_length(sample_rate)),
      wide_(mean_length(sample_rate) / 4 | 1),
      until_resum_(kResumSamples),
      ahead_(look_ahead(sample_rate)),
      attack_(per_sample(kAttackSeconds, sample_rate)),
      decay_(1.0 - per_sample(kDecaySeconds, sample_rate)),
      band_follow_(per_sample(kBandSeconds, sample_rate)) {}

void ToneDetector::set_tone(double tone_hz) {
  rotation_ = std::polar(1.0, -2.0 * std::numbers::pi * tone_hz / rate_);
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

void ToneDetector::process(std::span<const float> in, std::span<float> out) {
  for (size_t i = 0; i < in.size(); ++i) {
    const double x = in[i];
    const Complex mixed = x * oscillator_;
    oscillator_ *= rotation_;
    // Mixing halves the tone's amplitude.
    const double envelope = 2.0 * std::abs(second_.add(first_.add(mixed)));
    peak_.follow(envelope, attack_, decay_);
    wide_peak_.follow(2.0 * std::abs(wide_.add(mixed)), attack_, decay_);
    dc_out_ = x - dc_in_ + kDcPole * dc_out_;
    dc_in_ = x;
    band_power_ += (dc_out_ * dc_out_ - band_power_) * band_follow_;

    const double shown = ahead_[ahead_next_];
    ahead_[ahead_next_] = envelope;
    ahead_next_ = ahead_next_ + 1 == ahead_.size() ? 0 : ahead_next_ + 1;
    const double reference = std::max({peak_.level, kNeighbourShare * wide_peak_.level,
                                       kBandShare * std::sqrt(band_power_), kMinReference});
    out[i] = static_cast<float>(std::min(shown / reference, 1.0));

    if (--until_resum_ == 0) {
      until_resum_ = kResumSamples;
      first_.resum();
      second_.resum();
      wide_.resum();
      oscillator_ /= std::abs(oscillator_);
    }
  }
}

}  // namespace torvak
