// SPDX-License-Identifier: GPL-3.0-or-later
// A stream of samples from one rate to another (soxr), keeping time exactly: output
// sample n stands for input time n / output rate, so a file at any rate plays on the
// same clock. Equal rates pass through untouched.
#pragma once

#include <cstddef>
#include <span>

struct soxr;

namespace torvak {

class Resampler {
 public:
  enum class Quality { kHigh, kMedium };

  // Allocates what it needs once; `error` says why it could not.
  Resampler(double input_rate, double output_rate, Quality quality);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool ok() const { return error_ == nullptr; }
  const char* error() const { return error_; }

  // How many output samples `input_count` input samples can give at most, so that a
  // buffer of that size is always enough.
  size_t max_output(size_t input_count) const;
  // Takes all of `in`; returns how many samples it put into `out` (at most
  // max_output(in.size())).
  size_t process(std::span<const float> in, std::span<float> out);
  // At the end of the input: the samples still held back, at most `out.size()`
  // at a time (call until it returns 0).
  size_t flush(std::span<float> out);

 private:
  soxr* soxr_ = nullptr;
  double ratio_;  // output samples per input sample
  const char* error_ = nullptr;
};

}  // namespace torvak
