// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/half_dot_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "host/reader/learnt_fonts.h"

namespace torvak::reader {

namespace {

constexpr size_t kFoldBins = 8 * kColumnRows;
constexpr double kMostSlope = 1e-3;  // half-dots a half-dot: what the fold can leave
constexpr double kSlopeErrors = 3;   // a slope this many standard errors out is taken
// Over a shorter transmission the fold's speed leaves less than a quarter half-dot, and
// the moves' trend is more the text's than the sender's.
constexpr size_t kFewestForSlope = 20;
// The speed search starts on this many half-dots (20 s of Feld-Hell).
constexpr double kFirstStretch = 4900;

// How sharp the fold of `envelope[0, count)` at `period` is: the variance of its bins.
double fold_sharpness(std::span<const float> envelope, size_t count, double period) {
  std::array<double, kFoldBins> sum{};
  std::array<double, kFoldBins> n{};
  const double column = period * kColumnRows;
  const double scale = static_cast<double>(kFoldBins) / column;
  double phase = 0;
  for (size_t m = 0; m < count; ++m) {
    auto bin = static_cast<size_t>(phase * scale);
    if (bin >= kFoldBins) bin = kFoldBins - 1;
    sum[bin] += envelope[m];
    n[bin] += 1;
    phase += 1;
    if (phase >= column) phase -= column;
  }
  double total = 0, square = 0, bins = 0;
  for (size_t b = 0; b < kFoldBins; ++b) {
    if (n[b] == 0) continue;
    const double mean = sum[b] / n[b];
    total += mean;
    square += mean * mean;
    bins += 1;
  }
  if (bins == 0) return 0;
  const double mean = total / bins;
  return square / bins - mean * mean;
}

double best_period(std::span<const float> envelope, size_t count, double centre, double range,
                   double step) {
  double best = centre;
  double best_score = -1;
  for (double p = centre - range; p <= centre + range + step / 2; p += step) {
    const double score = fold_sharpness(envelope, count, p);
    if (score > best_score) {
      best_score = score;
      best = p;
    }
  }
  return best;
}

}  // namespace

HalfDotGrid find_half_dot_grid(std::span<const float> envelope, double nominal_period,
                               double ppm_range) {
  HalfDotGrid grid{0, nominal_period};
  if (envelope.size() < static_cast<size_t>(4 * kColumnRows * nominal_period)) return grid;
  // A step that moves the fold's end a quarter half-dot over the stretch searched.
  size_t count = std::min(envelope.size(), static_cast<size_t>(kFirstStretch * nominal_period));
  double range = nominal_period * ppm_range * 1e-6;
  double step = nominal_period * nominal_period / (4 * static_cast<double>(count));
  double period = best_period(envelope, count, nominal_period, range, step);
  while (count < envelope.size()) {
    count = std::min(envelope.size(), 2 * count);
    range = 2 * step;
    step = nominal_period * nominal_period / (4 * static_cast<double>(count));
    period = best_period(envelope, count, period, range, step);
  }
  grid.period = period;
  // The phase within the half-dot. The envelope's edges cross half strength half a
  // matched filter after the keying's own; a sender that keys its tone runs shorter
  // than their half-dots (edges inside them) has its rising edges late and its falling
  // edges early by the same amount, so the boundaries lie midway between the two kinds'
  // mean phases (noise moves the two apart, but not their middle). Which of the two
  // middles half a half-dot apart is the boundary only the glyphs can tell: a run
  // shortened by half a half-dot reads almost as well a half-dot shorter.
  std::complex<double> rising{}, falling{};
  const double turn = 2 * std::numbers::pi / period;
  for (size_t m = 1; m + 1 < envelope.size(); ++m) {
    const double slope = double{envelope[m + 1]} - envelope[m - 1];
    (slope > 0 ? rising : falling) +=
        slope * slope * std::polar(1.0, turn * static_cast<double>(m));
  }
  double middle = std::fmod((std::arg(rising) + std::arg(falling)) / (2 * turn), period);
  if (middle < 0) middle += period;
  grid.start = middle;
  grid.other_start = std::fmod(middle + period / 2, period);
  return grid;
}

// The fit's best move in steps from the middle, between steps by a parabola.
template <size_t N>
double peak_of(const std::array<double, N>& fit, int middle) {
  const auto peak = static_cast<int>(std::max_element(fit.begin(), fit.end()) - fit.begin());
  double offset = peak - middle;
  if (peak > 0 && peak < static_cast<int>(N) - 1) {
    const double before = fit[static_cast<size_t>(peak - 1)];
    const double at = fit[static_cast<size_t>(peak)];
    const double after = fit[static_cast<size_t>(peak + 1)];
    const double curve = before - 2 * at + after;
    if (curve < 0) offset += 0.5 * (before - after) / curve;
  }
  return offset;
}

HalfDotGrid refine_grid(std::span<const float> envelope, const HalfDotGrid& grid,
                        const std::vector<bool>& keyed, long first) {
  constexpr int kSteps = 8;                      // each way, over half a half-dot
  constexpr size_t kStretch = 14 * kColumnRows;  // half-dots judged together
  const size_t count = keyed.size();
  const size_t stretches = std::max<size_t>(1, count / kStretch);
  std::vector<std::array<double, 2 * kSteps + 1>> fits(stretches);
  for (int i = -kSteps; i <= kSteps; ++i) {
    HalfDotGrid trial = grid;
    trial.start += grid.period * 0.5 * i / kSteps;
    const std::vector<float> values = sample_half_dots(envelope, trial, first);
    for (size_t k = 0; k < std::min(values.size(), count); ++k) {
      fits[std::min(stretches - 1, k / kStretch)][static_cast<size_t>(i + kSteps)] +=
          keyed[k] ? values[k] : -values[k];
    }
  }
  // Each stretch's best move (half-dots) and how clearly it stands out; then the line
  // through them: a move at the start and, where the moves show one beyond their
  // scatter, a change of the half-dot.
  std::vector<std::array<double, 3>> moves;  // x, y, weight
  for (size_t b = 0; b < stretches; ++b) {
    const auto& fit = fits[b];
    double mean = 0;
    for (const double f : fit) mean += f / static_cast<double>(fit.size());
    const double weight = *std::max_element(fit.begin(), fit.end()) - mean;
    const double offset = peak_of(fit, kSteps);
    if (weight <= 0) continue;
    moves.push_back({(static_cast<double>(b) + 0.5) * kStretch + static_cast<double>(first),
                     0.5 * offset / kSteps, weight});
  }
  HalfDotGrid refined = grid;
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y, w] : moves) {
    sw += w;
    sx += w * x;
    sy += w * y;
    sxx += w * x * x;
    sxy += w * x * y;
  }
  if (sw <= 0) return refined;
  const double spread = sxx * sw - sx * sx;
  double slope = 0;
  if (moves.size() >= kFewestForSlope && spread > 0) {
    slope = (sxy * sw - sx * sy) / spread;
    const double at = (sy - slope * sx) / sw;
    double scatter = 0;
    for (const auto& [x, y, w] : moves) scatter += w * (y - at - slope * x) * (y - at - slope * x);
    scatter /= sw;
    // The slope's standard error, weights taken as relative.
    const double error = std::sqrt(scatter * sw / spread * sw / static_cast<double>(moves.size()));
    if (std::abs(slope) < kSlopeErrors * error) slope = 0;
  }
  slope = std::clamp(slope, -kMostSlope, kMostSlope);
  double at_zero = (sy - slope * sx) / sw;
  if (slope == 0) {
    // No change of the half-dot: the move at which the whole transmission fits best.
    std::array<double, 2 * kSteps + 1> fit{};
    for (const auto& stretch : fits) {
      for (size_t i = 0; i < fit.size(); ++i) fit[i] += stretch[i];
    }
    at_zero = 0.5 * peak_of(fit, kSteps) / kSteps;
  }
  refined.start += grid.period * at_zero;
  refined.period += grid.period * slope;
  return refined;
}

namespace {

template <typename Value>
std::vector<Value> sample(std::span<const Value> envelope, const HalfDotGrid& grid, long first) {
  std::vector<Value> out;
  if (envelope.empty()) return out;
  const double last = static_cast<double>(envelope.size() - 1);
  for (long k = first;; ++k) {
    const double at = grid.start + grid.period * static_cast<double>(k);
    if (at > last) break;
    if (at < 0) {
      out.push_back(Value{});
      continue;
    }
    const auto i = static_cast<size_t>(at);
    const auto f = static_cast<float>(at - static_cast<double>(i));
    const Value a = envelope[i];
    const Value b = i + 1 < envelope.size() ? envelope[i + 1] : a;
    out.push_back(a + (b - a) * f);
  }
  return out;
}

}  // namespace

std::vector<float> sample_half_dots(std::span<const float> envelope, const HalfDotGrid& grid,
                                    long first) {
  return sample(envelope, grid, first);
}

std::vector<std::complex<float>> sample_half_dots(std::span<const std::complex<float>> envelope,
                                                  const HalfDotGrid& grid, long first) {
  return sample(envelope, grid, first);
}

std::vector<double> row_profile(std::span<const float> half_dots) {
  std::vector<double> sum(kColumnRows, 0.0);
  std::vector<double> n(kColumnRows, 0.0);
  for (size_t k = 0; k < half_dots.size(); ++k) {
    sum[k % kColumnRows] += half_dots[k];
    n[k % kColumnRows] += 1;
  }
  for (size_t r = 0; r < sum.size(); ++r) sum[r] = n[r] > 0 ? sum[r] / n[r] : 0;
  return sum;
}

}  // namespace torvak::reader
