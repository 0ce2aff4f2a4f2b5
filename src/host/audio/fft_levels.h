// SPDX-License-Identifier: GPL-3.0-or-later
// The power spectrum of the newest received audio: a Hann window and FFTW's real
// transform, planned once. Levels are in dB against full scale, as a sine reads: a
// sine of amplitude A (1 = full scale) centred on a bin reads 20 log10 A in that bin,
// and a band holding a sine of amplitude A reads 20 log10 A over the band.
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
  static constexpr size_t kBins = kPoints / 2 + 1;  // 0 Hz to half the rate
  // Levels stop here (digital silence has none).
  static constexpr float kFloorDb = -140.0f;

  // Plans the transform: on one thread at a time (FFTW's planner is not thread-safe).
  explicit Spectrum(int sample_rate);
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // The spectrum of `samples` (kPoints of them, the oldest first). Allocates nothing.
  void analyse(std::span<const float> samples);

  double bin_hz() const { return bin_hz_; }
  // Each bin's level in dB (kBins of them).
  std::span<const float> bin_db() const { return bin_db_; }
  // The level of everything from `low_hz` to `high_hz` (whole bins whose centres lie
  // in it) in dB.
  double band_db(double low_hz, double high_hz) const;

 private:
  double bin_hz_;
  std::vector<float> window_;
  float* in_;
  void* out_;  // fftwf_complex[kBins]
  fftwf_plan_s* plan_;
  std::vector<double> power_;  // |X|^2 of each bin
  double bin_reference_;       // |X|^2 of a full-scale sine centred on a bin
  double band_reference_;      // the sum of |X|^2 over a full-scale sine's bins
  std::vector<float> bin_db_;
};

}  // namespace torvak
