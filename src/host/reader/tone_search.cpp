// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/tone_search.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvak::reader {

namespace {

constexpr double kStretchSeconds = 16;
constexpr double kBinHz = 2;
constexpr double kFloorReachHz = 250;
// A line stands this far over the noise around it: 6 dB, and more where few frames are
// averaged (noise alone then peaks high: the threshold keeps its false lines to about
// one in 10^5 bins).
double line_over_floor(size_t frames) {
  return std::max(4.0, 1 + 10 / std::sqrt(static_cast<double>(std::max<size_t>(frames, 1))));
}
constexpr double kSidebandReachHz = 400;
constexpr double kSidebandToleranceHz = 2.5;
constexpr double kSameSignalHz = 8;
constexpr double kWeakest = 1e-3;  // 30 dB

// The averaged power spectrum of audio[from, to) in frames of `size`, half overlapped.
class Spectrum {
 public:
  explicit Spectrum(size_t size)
      : size_(size),
        in_(fftwf_alloc_real(size)),
        out_(fftwf_alloc_complex(size / 2 + 1)),
        plan_(fftwf_plan_dft_r2c_1d(static_cast<int>(size), in_, out_, FFTW_ESTIMATE)),
        window_(size) {
    for (size_t i = 0; i < size; ++i) {
      window_[i] =
          static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(size)));
    }
  }
  ~Spectrum() {
    fftwf_destroy_plan(plan_);
    fftwf_free(in_);
    fftwf_free(out_);
  }
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // Also how many frames went into it.
  std::vector<double> average(std::span<const float> audio, size_t& frames) {
    std::vector<double> power(size_ / 2 + 1, 0.0);
    frames = 0;
    for (size_t at = 0; at + size_ <= audio.size(); at += size_ / 2) {
      for (size_t i = 0; i < size_; ++i) in_[i] = audio[at + i] * window_[i];
      fftwf_execute(plan_);
      for (size_t b = 0; b < power.size(); ++b) {
        power[b] += double{out_[b][0]} * out_[b][0] + double{out_[b][1]} * out_[b][1];
      }
      ++frames;
    }
    if (frames > 0) {
      for (double& p : power) p /= static_cast<double>(frames);
    }
    return power;
  }

 private:
  size_t size_;
  float* in_;
  fftwf_complex* out_;
  fftwf_plan plan_;
  std::vector<float> window_;
};

struct Line {
  double hz;
  double power;
};

// The lines of one stretch's spectrum.
std::vector<Line> lines_of(const std::vector<double>& power, size_t frames, double bin_hz,
                           const ToneSearch& search) {
  const size_t bins = power.size();
  // With two tones a signal shows as both lines; the weaker of the two counts.
  std::vector<double> paired = power;
  const auto half_shift = static_cast<ptrdiff_t>(std::lround(search.shift_hz / 2 / bin_hz));
  if (half_shift > 0) {
    for (size_t b = 0; b < bins; ++b) {
      const auto lo = static_cast<ptrdiff_t>(b) - half_shift;
      const auto hi = static_cast<ptrdiff_t>(b) + half_shift;
      paired[b] = lo >= 0 && hi < static_cast<ptrdiff_t>(bins)
                      ? std::min(power[static_cast<size_t>(lo)], power[static_cast<size_t>(hi)])
                      : 0;
    }
  }
  const auto reach = static_cast<size_t>(kFloorReachHz / bin_hz);
  std::vector<Line> found;
  std::vector<double> window;
  const auto first = static_cast<size_t>(std::max(2.0, search.lowest_hz / bin_hz));
  const auto last = std::min(bins - 3, static_cast<size_t>(search.highest_hz / bin_hz));
  for (size_t b = first; b <= last; ++b) {
    const double p = paired[b];
    bool peak = p > 0;
    for (size_t j = b - 2; j <= b + 2 && peak; ++j) peak = j == b || paired[j] < p;
    if (!peak) continue;
    // The noise floor: the median of the plain spectrum around.
    window.assign(power.begin() + static_cast<ptrdiff_t>(b > reach ? b - reach : 0),
                  power.begin() + static_cast<ptrdiff_t>(std::min(bins, b + reach + 1)));
    const auto middle = window.begin() + static_cast<ptrdiff_t>(window.size() / 2);
    std::nth_element(window.begin(), middle, window.end());
    const double floor = *middle;
    if (floor <= 0 || p < line_over_floor(frames) * floor) continue;
    // The line's centre between bins (parabola through the log powers).
    const double a = std::log(paired[b - 1] + 1e-30);
    const double c = std::log(paired[b] + 1e-30);
    const double d = std::log(paired[b + 1] + 1e-30);
    const double curve = a - 2 * c + d;
    const double offset = curve < 0 ? 0.5 * (a - d) / curve : 0;
    found.push_back({(static_cast<double>(b) + offset) * bin_hz, p});
  }
  // Strongest first; a line on a stronger one's column-rate comb is its sideband.
  std::sort(found.begin(), found.end(),
            [](const Line& x, const Line& y) { return x.power > y.power; });
  const double column_hz = search.half_dots_per_second / 14;
  std::vector<Line> kept;
  for (const Line& line : found) {
    bool sideband = false;
    for (const Line& strong : kept) {
      const double apart = std::abs(line.hz - strong.hz);
      if (apart > 3 * search.half_dots_per_second) continue;
      // Far out, only a very faint line is a sideband (digital silence shows them).
      if (apart > std::max(kSidebandReachHz, 2 * search.half_dots_per_second)) {
        sideband = line.power < strong.power * kWeakest;
        if (sideband) break;
        continue;
      }
      const double comb = std::abs(apart - column_hz * std::round(apart / column_hz));
      sideband = apart < 3 * column_hz || line.power < strong.power / 10 ||
                 (comb < kSidebandToleranceHz && line.power < strong.power / 2);
      if (sideband) break;
    }
    if (!sideband) kept.push_back(line);
  }
  return kept;
}

}  // namespace

std::vector<FoundTone> find_tones(std::span<const float> audio, double sample_rate,
                                  const ToneSearch& search) {
  size_t size = 256;
  while (static_cast<double>(size) * kBinHz < sample_rate) size *= 2;
  const double bin_hz = sample_rate / static_cast<double>(size);
  Spectrum spectrum(size);
  const auto stretch = static_cast<size_t>(kStretchSeconds * sample_rate);
  std::vector<FoundTone> tones;
  for (size_t at = 0; at < audio.size(); at += stretch / 2) {
    const size_t to = std::min(audio.size(), at + stretch);
    if (to - at < size) break;
    size_t frames = 0;
    const std::vector<double> power = spectrum.average(audio.subspan(at, to - at), frames);
    for (const Line& line : lines_of(power, frames, bin_hz, search)) {
      auto same = std::find_if(tones.begin(), tones.end(), [&line](const FoundTone& tone) {
        return std::abs(tone.hz - line.hz) < kSameSignalHz;
      });
      if (same == tones.end()) {
        tones.push_back({line.hz, line.power});
      } else if (line.power > same->power) {
        *same = {line.hz, line.power};
      }
    }
    if (to == audio.size()) break;
  }
  // In digital silence even a strong signal's far sidebands stand out: a line far
  // weaker than the strongest is left alone.
  double strongest = 0;
  for (const FoundTone& tone : tones) strongest = std::max(strongest, tone.power);
  std::erase_if(tones,
                [strongest](const FoundTone& tone) { return tone.power < strongest * kWeakest; });
  std::sort(tones.begin(), tones.end(),
            [](const FoundTone& x, const FoundTone& y) { return x.hz < y.hz; });
  return tones;
}

}  // namespace torvak::reader
