#include "host/audio/tone_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak {

namespace {

constexpr double kAttackSeconds = 0.010;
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

}  // namespace

size_t ToneDetector::mean_length(int sample_rate) {
  return static_cast<size_t>(std::lround(sample_rate / kHalfDotsPerSecond / 2.0)) * 2 + 1;
}

ToneDetector::ToneDetector(int sample_rate, double tone_hz)
    : length_(mean_length(sample_rate)),
      rotation_(std::polar(1.0, -2.0 * std::numbers::pi * tone_hz / sample_rate)),
      first_(length_),
      second_(length_),
      wide_(length_ / 4 | 1),
      until_resum_(kResumSamples),
      attack_(per_sample(kAttackSeconds, sample_rate)),
      decay_(1.0 - per_sample(kDecaySeconds, sample_rate)),
      band_follow_(per_sample(kBandSeconds, sample_rate)) {}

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

void ToneDetector::process(std::span<const float> in, std::span<float> out) {
  for (size_t i = 0; i < in.size(); ++i) {
    const double x = in[i];
    const Complex mixed = x * oscillator_;
    oscillator_ *= rotation_;
    // Mixing halves the tone's amplitude.
    const double envelope = 2.0 * std::abs(second_.add(first_.add(mixed)));
    const double wide = 2.0 * std::abs(wide_.add(mixed));
    if (wide > wide_peak_) {
      wide_peak_ += (wide - wide_peak_) * attack_;
    } else {
      wide_peak_ *= decay_;
    }

    dc_out_ = x - dc_in_ + kDcPole * dc_out_;
    dc_in_ = x;
    band_power_ += (dc_out_ * dc_out_ - band_power_) * band_follow_;

    if (envelope > peak_) {
      peak_ += (envelope - peak_) * attack_;
    } else {
      peak_ *= decay_;
    }
    const double reference = std::max(
        {peak_, kNeighbourShare * wide_peak_, kBandShare * std::sqrt(band_power_), kMinReference});
    out[i] = static_cast<float>(std::min(envelope / reference, 1.0));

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
