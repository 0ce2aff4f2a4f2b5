// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace torvak {

Resampler::Resampler(double input_rate, double output_rate, Quality quality)
    : ratio_(output_rate / input_rate) {
  if (input_rate == output_rate) return;
  // The high-precision clock keeps rates with no small common ratio (44100 to 8000)
  // exact over hours.
  const soxr_quality_spec_t precision =
      soxr_quality_spec(quality == Quality::kHigh ? SOXR_HQ : SOXR_MQ, SOXR_HI_PREC_CLOCK);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(input_rate, output_rate, 1, &error, &io, &precision, nullptr);
  if (error != nullptr) {
    error_ = error;
    soxr_ = nullptr;
  }
}

Resampler::~Resampler() {
  if (soxr_ != nullptr) soxr_delete(soxr_);
}

size_t Resampler::max_output(size_t input_count) const {
  if (soxr_ == nullptr) return input_count;
  // soxr works in blocks and may release a block it held back from earlier calls
  // (about a thousand samples at the rates seen); what does not fit stays queued.
  return static_cast<size_t>(std::ceil(static_cast<double>(input_count) * ratio_)) + 4096;
}

size_t Resampler::process(std::span<const float> in, std::span<float> out) {
  if (soxr_ == nullptr) {
    const size_t count = std::min(in.size(), out.size());
    std::copy_n(in.begin(), count, out.begin());
    return count;
  }
  size_t taken = 0;
  size_t given = 0;
  while (taken < in.size() && given < out.size()) {
    size_t in_done = 0;
    size_t out_done = 0;
    if (soxr_process(soxr_, in.data() + taken, in.size() - taken, &in_done, out.data() + given,
                     out.size() - given, &out_done) != nullptr) {
      break;
    }
    taken += in_done;
    given += out_done;
    if (in_done == 0 && out_done == 0) break;
  }
  return given;
}

size_t Resampler::flush(std::span<float> out) {
  if (soxr_ == nullptr || out.empty()) return 0;
  size_t out_done = 0;
  if (soxr_process(soxr_, nullptr, 0, nullptr, out.data(), out.size(), &out_done) != nullptr) {
    return 0;
  }
  return out_done;
}

}  // namespace torvak
