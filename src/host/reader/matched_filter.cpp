// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/matched_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace torvak::reader {

namespace {

// Turns audio into keying strength, one value for every decimation_ input samples. Each sample is
// mixed with an oscillator into a ring of history; when an output is due, a low-pass FIR reads
// that ring and a running sum over one half-dot gives the magnitude. A second tone takes the same
// path through the same ring and box indices, so both tones must be fed before either index moves.
// The state lasts between calls, so audio may come in blocks.
constexpr double kValuesPerHalfDot = 8;

}  // namespace

MatchedFilter::MatchedFilter(double sample_rate, double tone_hz, double half_dots_per_second,
                             double shift_hz)
    : sample_rate_(sample_rate), two_tones_(shift_hz > 0) {
  // At 8000 samples and 245 half-dots a second, 8000 / 1960 = 4.08 gives a decimation of 4, then
  // 2000 / 245 = 8.16 gives a box of 8.
  decimation_ = std::max<size_t>(
      1, static_cast<size_t>(std::floor(sample_rate / (kValuesPerHalfDot * half_dots_per_second))));
  box_ = std::max<size_t>(
      2, static_cast<size_t>(
             std::lround(sample_rate / static_cast<double>(decimation_) / half_dots_per_second)));
  // Blackman-windowed sinc: flat to the first null of the half-dot's spectrum, shut
  // by twice that.
  const double cutoff = 1.5 * half_dots_per_second / sample_rate;
  const double transition = 1.0 * half_dots_per_second / sample_rate;
  // An odd length puts one tap exactly on the middle, where x is 0: in the same example 5.5 /
  // 0.030625 = 179.6 rounds up to 180 and becomes 181.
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
  // With 181 taps, a decimation of 4 and a box of 8: 90 + 32 = 122 samples.
  return static_cast<double>(taps_.size() - 1) / 2 +
         static_cast<double>(decimation_) * static_cast<double>(box_);
}

void MatchedFilter::mix(Tone& tone, float sample) {
  const Complex mixed = tone.oscillator * static_cast<double>(sample);
  tone.oscillator *= tone.rotation;
  const auto value = std::complex<float>(mixed);
  tone.history[position_] = value;
  tone.history[position_ + taps_.size()] = value;
}

// The FIR over the newest mixed samples, oldest first.
std::complex<float> MatchedFilter::filtered(const Tone& tone) const {
  // position_ has already moved past the newest sample, so it marks the oldest: with 181 taps and
  // the newest at 5 and 186, the run read is 6 to 186, unbroken thanks to the second copy.
  const std::complex<float>* h = &tone.history[position_];
  // Several sums at once, which the compiler can keep in vector registers.
  constexpr size_t kLanes = 8;
  std::array<float, kLanes> re{}, im{};
  const size_t length = taps_.size();
  size_t i = 0;
  for (; i + kLanes <= length; i += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) {
      re[l] += taps_[i + l] * h[i + l].real();
      im[l] += taps_[i + l] * h[i + l].imag();
    }
  }
  float real = 0, imag = 0;
  for (; i < length; ++i) {
    real += taps_[i] * h[i].real();
    imag += taps_[i] * h[i].imag();
  }
  for (size_t l = 0; l < kLanes; ++l) {
    real += re[l];
    imag += im[l];
  }
  return {real, imag};
}

void MatchedFilter::process(std::span<const float> audio, std::vector<float>& out,
                            std::vector<std::complex<float>>* baseband) {
  const size_t length = taps_.size();
  for (const float sample : audio) {
    mix(keyed_, sample);
    if (two_tones_) mix(unkeyed_, sample);
    position_ = (position_ + 1) % length;
    // Rounding in the repeated rotation changes the oscillator's length, which would scale the
    // envelope, so it is brought back to 1.
    if (++renormalise_ == 4096) {
      renormalise_ = 0;
      keyed_.oscillator /= std::abs(keyed_.oscillator);
      unkeyed_.oscillator /= std::abs(unkeyed_.oscillator);
    }
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    const auto box = [this](Tone& tone) {
      const std::complex<float> value = filtered(tone);
      // The slots start at zero, so the first box_ values ramp up.
      tone.sum += value - tone.sums[box_next_];
      tone.sums[box_next_] = value;
      return tone.sum;
    };
    const std::complex<float> keyed = box(keyed_);
    float envelope = std::abs(keyed);
    if (two_tones_) {
      // Negative while the unkeyed tone is the stronger.
      envelope -= std::abs(box(unkeyed_));
    } else if (baseband != nullptr) {
      baseband->push_back(keyed);
    }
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
