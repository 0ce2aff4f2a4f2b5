// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall's frequency axis, across its width: 0 Hz at the left edge and `top_hz`
// at the right one; where its ticks and Hz labels go; and the tones a click and the
// wheel set.
#pragma once

#include <array>
#include <cstddef>

namespace torvak {

// A wheel notch moves the tone this far.
inline constexpr double kToneStepHz = 10;

struct FrequencyAxis {
  int width = 0;
  int top_hz = 0;
  // The tone a click on column `x` sets: the column's middle in whole Hz, within the
  // tones the detector takes.
  double tone_at(int x) const;
  // The column showing `hz` (clamped to the picture); in integers, for drawing.
  int column_of(int hz) const;
};

// The tone after `notches` of the wheel (+: up), within the tones the detector takes.
double tone_after_wheel(double tone_hz, int notches);

struct ScaleTick {
  int x = 0;
  int hz = 0;
  bool labelled = false;  // a long tick with its frequency above it
};

// The ticks of an axis: a labelled one every `label_hz`, the smallest of 100, 200, 500
// and 1000 Hz whose labels stay kLabelSpacing pixels apart, and four shorter ones between
// (fewer where they would crowd). Labels whose text would leave the axis are not
// labelled.
struct FrequencyScale {
  static constexpr int kLabelSpacing = 48;
  static constexpr size_t kMostTicks = 256;

  int label_hz = 0;
  size_t count = 0;
  std::array<ScaleTick, kMostTicks> ticks{};
};
FrequencyScale frequency_scale(const FrequencyAxis& axis);

// The label of `hz` ("1500"), into `text` (at least 8 characters); its length.
size_t frequency_label(int hz, char* text);

}  // namespace torvak
