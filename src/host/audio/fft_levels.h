// SPDX-License-Identifier: GPL-3.0-or-later
// The power spectrum of the newest received audio: a Hann window and FFTW's real
// transform, planned once (1024 points unless told otherwise). Levels are in dB against full scale,
// as a sine reads: a sine of amplitude A (1 = full scale) centred on a bin reads 20 log10 A in that
// bin, and a band holding a sine of amplitude A reads 20 log10 A over the band.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// FFTW's plan and buffers, without its header here.
struct fftwf_plan_s;

namespace torvak {

class Spectrum {
 public:
  static constexpr size_t kPoints = 1024;
  static constexpr size_t kBins = kPoints / 2 + 1;  // of a kPoints spectrum
  // Levels stop here (digital silence has none).
  static constexpr float kFloorDb = -140.0f;

  // Plans the transform (FFTW's planner is not thread-safe: plans are made one at a
  // time, on any thread).
  explicit Spectrum(int sample_rate, size_t points = kPoints);
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // The spectrum of `samples` (points() of them, the oldest first). Allocates nothing.
  void analyse(std::span<const float> samples);
  // The same, the bins' power only (bin_db() stays as it was).
  void analyse_power(std::span<const float> samples);

  size_t points() const { return points_; }
  size_t bins() const { return points_ / 2 + 1; }  // 0 Hz to half the rate
  double bin_hz() const { return bin_hz_; }
  // Each bin's level in dB (bins() of them).
  std::span<const float> bin_db() const { return bin_db_; }
  // Each bin's power, |X|^2 of the windowed samples.
  std::span<const double> bin_power() const { return power_; }
  // What white noise of variance 1 a sample gives each bin's power on average.
  double noise_power_per_variance() const { return window_power_; }
  // The level of everything from `low_hz` to `high_hz` (whole bins whose centres lie
  // in it) in dB.
  double band_db(double low_hz, double high_hz) const;

 private:
  size_t points_;
  double bin_hz_;
  std::vector<float> window_;
  float* in_;
  void* out_;  // fftwf_complex[bins()]
  fftwf_plan_s* plan_;
  std::vector<double> power_;  // |X|^2 of each bin
  double bin_reference_;       // |X|^2 of a full-scale sine centred on a bin
  double band_reference_;      // the sum of |X|^2 over a full-scale sine's bins
  double window_power_;        // the sum of the window's squares
  std::vector<float> bin_db_;
};

}  // namespace torvak
