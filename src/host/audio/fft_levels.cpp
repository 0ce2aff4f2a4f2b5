// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/fft_levels.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <numeric>

namespace torvak {

namespace {
// FFTW's planner and plan destruction share state: one thread at a time.
std::mutex planner;
}  // namespace

Spectrum::Spectrum(int sample_rate, size_t points)
    : points_(points),
      bin_hz_(static_cast<double>(sample_rate) / static_cast<double>(points)),
      window_(points),
      in_(fftwf_alloc_real(points)),
      out_(fftwf_alloc_complex(points / 2 + 1)),
      power_(points / 2 + 1),
      bin_db_(points / 2 + 1, kFloorDb) {
  {
    const std::lock_guard lock(planner);
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(points), in_, static_cast<fftwf_complex*>(out_),
                                  FFTW_ESTIMATE);
  }
  double sum = 0, sum_squares = 0;
  for (size_t n = 0; n < points; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                          static_cast<double>(points));
    window_[n] = static_cast<float>(w);
    sum += w;
    sum_squares += w * w;
  }
  // A full-scale sine centred on a bin: |X| = sum(w) / 2 there. Over all its bins (by
  // Parseval, half of the power on the positive side): N sum(w^2) / 4.
  bin_reference_ = sum * sum / 4.0;
  band_reference_ = static_cast<double>(points) * sum_squares / 4.0;
  window_power_ = sum_squares;
}

Spectrum::~Spectrum() {
  {
    const std::lock_guard lock(planner);
    fftwf_destroy_plan(plan_);
  }
  fftwf_free(out_);
  fftwf_free(in_);
}

void Spectrum::analyse_power(std::span<const float> samples) {
  const size_t n = std::min(samples.size(), points_);
  for (size_t i = 0; i < n; ++i) in_[i] = samples[i] * window_[i];
  std::fill(in_ + n, in_ + points_, 0.0f);
  fftwf_execute(plan_);
  const auto* out = static_cast<const fftwf_complex*>(out_);
  for (size_t k = 0; k < bins(); ++k) {
    const double re = out[k][0], im = out[k][1];
    power_[k] = re * re + im * im;
  }
}

void Spectrum::analyse(std::span<const float> samples) {
  analyse_power(samples);
  for (size_t k = 0; k < bins(); ++k) {
    const double db = 10.0 * std::log10(power_[k] / bin_reference_);
    bin_db_[k] = std::max(kFloorDb, static_cast<float>(db));
  }
}

double Spectrum::band_db(double low_hz, double high_hz) const {
  const auto first = static_cast<size_t>(
      std::clamp(std::ceil(low_hz / bin_hz_), 0.0, static_cast<double>(bins())));
  const auto last = static_cast<size_t>(
      std::clamp(std::floor(high_hz / bin_hz_) + 1, 0.0, static_cast<double>(bins())));
  if (first >= last) return kFloorDb;
  const double power = std::accumulate(power_.begin() + static_cast<ptrdiff_t>(first),
                                       power_.begin() + static_cast<ptrdiff_t>(last), 0.0);
  return std::max(static_cast<double>(kFloorDb), 10.0 * std::log10(power / band_reference_));
}

}  // namespace torvak
