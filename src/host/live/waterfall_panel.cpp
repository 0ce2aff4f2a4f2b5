// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/waterfall_panel.h"

#include "platform/pc.h"

namespace torvak {

WaterfallPanel::WaterfallPanel(AudioDetector& detector)
    : detector_(detector),
      waterfall_(detector.rate()),
      row_ms_(static_cast<uint64_t>(Waterfall::kHopSamples) * 1000 /
              static_cast<uint64_t>(detector.rate())) {
  font_.load(PcConfig{}.font_path);
}

bool WaterfallPanel::update(uint64_t now_ms) {
  // Read before the audio, so that the last of it is taken up before the rows go on empty.
  const bool ended = detector_.file_ended();
  if (waterfall_.update(detector_.recent_audio(), tone_hz())) {
    last_row_ms_ = now_ms;
    return true;
  }
  if (!ended) return false;
  const bool newly = !ended_;
  ended_ = true;
  if (last_row_ms_ == 0) last_row_ms_ = now_ms;
  bool added = false;
  for (; now_ms - last_row_ms_ >= row_ms_; last_row_ms_ += row_ms_) {
    waterfall_.add_silence();
    added = true;
  }
  return added || newly;
}

void WaterfallPanel::draw(std::span<uint32_t> pixels, int pitch, int width, int height) const {
  waterfall_.draw(pixels, pitch, width, height, waterfall_.marks(tone_hz(), ended_), font_);
}

bool WaterfallPanel::click(int x, int y, int width, int height) {
  const int fall = y - Waterfall::fall_top();
  if (fall < 0 || fall >= Waterfall::fall_height(height)) return false;
  detector_.set_tone_hz(waterfall_.axis(width).tone_at(x));
  return true;
}

bool WaterfallPanel::wheel(int notches, int /*height*/) {
  detector_.set_tone_hz(tone_after_wheel(tone_hz(), notches));
  return true;
}

}  // namespace torvak
