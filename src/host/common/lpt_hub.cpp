// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/lpt_hub.h"

#include <algorithm>

#include "host/common/set_up_fault.h"

namespace torvak {

void LptHub::add_output(LatchOutput* output) {
  if (output == nullptr) fail_set_up("LptHub::add_output: no output");
  if (output_count_ == kMaxOutputs) fail_set_up("LptHub::add_output: every slot is taken");
  outputs_[output_count_++] = output;
}

void LptHub::remove_output(LatchOutput* output) {
  const auto end = outputs_.begin() + static_cast<std::ptrdiff_t>(output_count_);
  const auto kept = std::remove(outputs_.begin(), end, output);
  output_count_ = static_cast<size_t>(kept - outputs_.begin());
}

void LptHub::data_written(int64_t cycles, uint8_t value) {
  if (input_ != nullptr) input_->data_written(cycles, value);
  const LatchLines now = latch_lines(value);
  if (now == lines_) return;
  lines_ = now;
  for (size_t i = 0; i < output_count_; ++i) outputs_[i]->lines_changed(cycles, now);
}

uint8_t LptHub::status(int64_t cycles) {
  return input_ != nullptr ? input_->status(cycles) : lpt_wiring::kIdleStatus;
}

}  // namespace torvak
