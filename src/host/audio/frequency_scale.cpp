// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/frequency_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/audio/audio_options.h"

namespace torvak {

namespace {
constexpr int kGlyphWidth = 8;
}  // namespace

double FrequencyAxis::tone_at(int x) const {
  const int column = std::clamp(x, 0, width - 1);
  const double hz = (column + 0.5) * top_hz / width;
  return std::clamp(std::round(hz), kLowestToneHz, kHighestToneHz);
}

int FrequencyAxis::column_of(int hz) const {
  if (top_hz <= 0 || width <= 0) return 0;
  const int64_t column = static_cast<int64_t>(std::max(hz, 0)) * width / top_hz;
  return static_cast<int>(std::min<int64_t>(column, width - 1));
}

double tone_after_wheel(double tone_hz, int notches) {
  return std::clamp(tone_hz + kToneStepHz * notches, kLowestToneHz, kHighestToneHz);
}

size_t frequency_label(int hz, char* text) {
  const int length = std::snprintf(text, 8, "%d", hz);
  return static_cast<size_t>(std::max(length, 0));
}

FrequencyScale frequency_scale(const FrequencyAxis& axis) {
  FrequencyScale scale;
  if (axis.width <= 0 || axis.top_hz <= 0) return scale;
  // Pixels between ticks `hz` apart, at least `pixels`.
  const auto spaced = [&](int hz, int pixels) {
    return static_cast<int64_t>(hz) * axis.width >= static_cast<int64_t>(pixels) * axis.top_hz;
  };
  scale.label_hz = 1000;
  for (const int step : {100, 200, 500}) {
    if (spaced(step, FrequencyScale::kLabelSpacing)) {
      scale.label_hz = step;
      break;
    }
  }
  // Four ticks between labels, or one where four would be closer than 4 pixels.
  const int between = spaced(scale.label_hz, 20) ? 5 : 2;
  const int tick_hz = scale.label_hz / between;
  char text[8];
  for (int hz = 0; hz <= axis.top_hz && scale.count < FrequencyScale::kMostTicks; hz += tick_hz) {
    ScaleTick& tick = scale.ticks[scale.count++];
    tick.hz = hz;
    tick.x = axis.column_of(hz);
    if (hz % scale.label_hz != 0) continue;
    const int half = static_cast<int>(frequency_label(hz, text)) * kGlyphWidth / 2;
    tick.labelled = tick.x - half >= 0 && tick.x + half <= axis.width;
  }
  return scale;
}

}  // namespace torvak
