#include "host/reader/matched_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak::reader {

namespace {

constexpr double kValuesPerHalfDot = 8;

}  // namespace

MatchedFilter::MatchedFilter(double sample_rate, double tone_hz, double half_dots_per_second,
                             double shift_hz)
    : sample_rate_(sample_rate), two_tones_(shift_hz > 0) {
  decimation_ = std::max<size_t>(
      1, static_cast<size_t>(std::floor(sample_rate / (kValuesPerHalfDot * half_dots_per_second))));
  box_ = std::max<size_t>(
      2, static_cast<size_t>(
             std::lround(sample_rate / static_cast<double>(decimation_) / half_dots_per_second)));
  // Blackman-windowed sinc: flat to the first null of the half-dot's spectrum, shut
  // by twice that.
  const double cutoff = 1.5 * half_dots_per_second / sample_rate;
  const double transition = 1.0 * half_dots_per_second / sample_rate;
  auto length = static_cast<size_t>(std::ceil(5.5 / transition)) | 1u;
  taps_.resize(length);
  double total = 0;
  const double middle = static_cast<double>(length - 1) / 2;
  for (size_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) - middle;
    const double sinc =
        x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
    const double a =
        2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1);
    const double window = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
    taps_[i] = static_cast<float>(sinc * window);
    total += sinc * window;
  }
  // Unit gain at 0 Hz, and the box's sum read as the tone's amplitude.
  for (float& tap : taps_) tap = static_cast<float>(tap / total * 2.0 / static_cast<double>(box_));
  setup(keyed_, tone_hz - shift_hz / 2);
  if (two_tones_) setup(unkeyed_, tone_hz + shift_hz / 2);
}

void MatchedFilter::setup(Tone& tone, double hz) {
  tone.rotation = std::polar(1.0, -2 * std::numbers::pi * hz / sample_rate_);
  tone.history.assign(2 * taps_.size(), {});
  tone.sums.assign(box_, {});
}

double MatchedFilter::delay_samples() const {
  return static_cast<double>(taps_.size() - 1) / 2 +
         static_cast<double>(decimation_) * static_cast<double>(box_);
}

std::complex<float> MatchedFilter::step(Tone& tone, float sample) {
  const Complex mixed = tone.oscillator * static_cast<double>(sample);
  tone.oscillator *= tone.rotation;
  const auto value = std::complex<float>(mixed);
  tone.history[position_] = value;
  tone.history[position_ + taps_.size()] = value;
  return {};
}

void MatchedFilter::process(std::span<const float> audio, std::vector<float>& out) {
  const size_t length = taps_.size();
  for (const float sample : audio) {
    step(keyed_, sample);
    if (two_tones_) step(unkeyed_, sample);
    position_ = (position_ + 1) % length;
    if (++renormalise_ == 4096) {
      renormalise_ = 0;
      keyed_.oscillator /= std::abs(keyed_.oscillator);
      unkeyed_.oscillator /= std::abs(unkeyed_.oscillator);
    }
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    // The FIR over the newest `length` mixed samples, oldest first.
    const auto filtered = [&](Tone& tone) {
      const std::complex<float>* h = &tone.history[position_];
      float re = 0, im = 0;
      for (size_t i = 0; i < length; ++i) {
        re += taps_[i] * h[i].real();
        im += taps_[i] * h[i].imag();
      }
      const std::complex<float> value{re, im};
      tone.sum += value - tone.sums[box_next_];
      tone.sums[box_next_] = value;
      return std::abs(tone.sum);
    };
    float envelope = filtered(keyed_);
    if (two_tones_) envelope -= filtered(unkeyed_);
    box_next_ = (box_next_ + 1) % box_;
    if (box_next_ == 0) {
      // Sum anew now and then, so that rounding does not pile up.
      keyed_.sum = {};
      for (const auto& v : keyed_.sums) keyed_.sum += v;
      if (two_tones_) {
        unkeyed_.sum = {};
        for (const auto& v : unkeyed_.sums) unkeyed_.sum += v;
      }
    }
    out.push_back(envelope);
  }
}

}  // namespace torvak::reader
