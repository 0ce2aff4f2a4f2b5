// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/slant_meter.h"

#include <cmath>
#include <numbers>

namespace torvak {

namespace {

constexpr double kBinSeconds = 0.25;
constexpr float kHigh = 0.65f;
constexpr float kLow = 0.35f;
// A bin's phase is used when it holds this many edges of a polarity and they agree:
// the length of their mean phasor is at least kMinCoherence.
constexpr int kMinEdges = 3;
constexpr double kMinCoherence = 0.5;
// Phases are followed across at most this many bins without edges; after a longer
// gap the line takes a new offset there.
constexpr int64_t kMaxGapBins = 3;
constexpr double kSteadySpanSeconds = 8.0;
constexpr double kSteadyErrorPpm = 10.0;
constexpr int kMinPoints = 16;

}  // namespace

void SlantMeter::set_half_dot(double seconds) {
  if (seconds == half_dot_s_) return;
  half_dot_s_ = seconds;
  open_ = Bin{};
  closed_.fill(Bin{});
  ppm_.store(NAN, std::memory_order_relaxed);
}

void SlantMeter::add(std::span<const float> strengths, double first_s, double period_s) {
  if (half_dot_s_ <= 0) return;
  for (size_t i = 0; i < strengths.size(); ++i) {
    const double t = first_s + static_cast<double>(i) * period_s;
    const float s = strengths[i];
    const auto bin = static_cast<int64_t>(std::floor(t / kBinSeconds));
    if (open_.index != bin) {
      if (open_.index >= 0) close_bin();
      open_ = Bin{};
      open_.index = bin;
    }
    if ((previous_ < 0.5f) != (s < 0.5f)) {
      crossing_t_ = previous_t_ + (t - previous_t_) * (0.5 - previous_) / (s - previous_);
    }
    if (!high_ && s >= kHigh) {
      high_ = true;
      edge(crossing_t_, 0);
    } else if (high_ && s <= kLow) {
      high_ = false;
      edge(crossing_t_, 1);
    }
    previous_ = s;
    previous_t_ = t;
  }
}

void SlantMeter::edge(double t, int polarity) {
  const double turns = t / half_dot_s_;
  const double angle = 2.0 * std::numbers::pi * (turns - std::floor(turns));
  const auto p = static_cast<size_t>(polarity);
  open_.cos_sum[p] += std::cos(angle);
  open_.sin_sum[p] += std::sin(angle);
  open_.time_sum[p] += t;
  ++open_.edges[p];
}

void SlantMeter::close_bin() {
  closed_[closed_next_] = open_;
  closed_next_ = (closed_next_ + 1) % kBins;
  estimate();
}

// One line through the phases of both polarities: a shared slope, an own offset for
// every run of bins that could be followed without a jump.
void SlantMeter::estimate() {
  const int64_t newest = open_.index;
  double sxy = 0, sxx = 0;
  // Second pass needs the slope, so the segments' sums are kept.
  struct Segment {
    double w = 0, wt = 0, wy = 0, wtt = 0, wty = 0, wyy = 0;
  };
  std::array<Segment, kBins * kPolarities> segments{};
  size_t segment_count = 0;
  int points = 0;
  double earliest = INFINITY, latest = -INFINITY;
  for (size_t p = 0; p < kPolarities; ++p) {
    int64_t last_index = -1;
    double last_phase = 0;
    Segment* segment = nullptr;
    for (size_t k = 0; k < kBins; ++k) {
      const Bin& bin = closed_[(closed_next_ + k) % kBins];
      if (bin.index < 0 || newest - bin.index > static_cast<int64_t>(kBins)) continue;
      const int n = bin.edges[p];
      if (n < kMinEdges) continue;
      const double coherence = std::hypot(bin.cos_sum[p], bin.sin_sum[p]) / n;
      if (coherence < kMinCoherence) continue;
      double phase = std::atan2(bin.sin_sum[p], bin.cos_sum[p]) / (2.0 * std::numbers::pi);
      if (segment != nullptr && bin.index - last_index <= kMaxGapBins + 1) {
        phase += std::round(last_phase - phase);
      } else {
        segment = &segments[segment_count++];
      }
      last_index = bin.index;
      last_phase = phase;
      const double t = bin.time_sum[p] / n;
      const double w = n * coherence * coherence;
      segment->w += w;
      segment->wt += w * t;
      segment->wy += w * phase;
      segment->wtt += w * t * t;
      segment->wty += w * t * phase;
      segment->wyy += w * phase * phase;
      ++points;
      earliest = std::min(earliest, t);
      latest = std::max(latest, t);
    }
  }
  int groups = 0;
  for (size_t i = 0; i < segment_count; ++i) {
    const Segment& s = segments[i];
    sxx += s.wtt - s.wt * s.wt / s.w;
    sxy += s.wty - s.wt * s.wy / s.w;
    ++groups;
  }
  double steady_ppm = NAN;
  if (points >= kMinPoints && latest - earliest >= kSteadySpanSeconds && sxx > 0 &&
      points > groups + 1) {
    const double slope = sxy / sxx;  // half-dots per second
    double residual = 0;
    for (size_t i = 0; i < segment_count; ++i) {
      const Segment& s = segments[i];
      const double syy = s.wyy - s.wy * s.wy / s.w;
      const double sty = s.wty - s.wt * s.wy / s.w;
      const double stt = s.wtt - s.wt * s.wt / s.w;
      residual += syy - 2 * slope * sty + slope * slope * stt;
    }
    const double variance = std::max(residual, 0.0) / (points - groups - 1);
    const double error = std::sqrt(variance / sxx) * half_dot_s_ * 1e6;
    // The phase falls behind when the signal keys faster.
    const double ppm = -slope * half_dot_s_ * 1e6;
    if (error <= kSteadyErrorPpm) steady_ppm = ppm;
  }
  ppm_.store(steady_ppm, std::memory_order_relaxed);
}

std::optional<double> SlantMeter::ppm() const {
  const double ppm = ppm_.load(std::memory_order_relaxed);
  if (std::isnan(ppm)) return std::nullopt;
  return ppm;
}

}  // namespace torvak
