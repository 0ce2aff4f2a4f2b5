#include "host/live/waterfall_panel.h"

#include "host/audio/tone_detector.h"
#include "platform/pc.h"

namespace torvak {

WaterfallPanel::WaterfallPanel(AudioDetector& detector)
    : detector_(detector), waterfall_(detector.rate()) {
  font_.load(PcConfig{}.font_path);
}

bool WaterfallPanel::update() {
  const bool text = text_ != nullptr && text_->update();
  return waterfall_.update(detector_.recent_audio(), detector_.tone_hz()) || text;
}

void WaterfallPanel::draw(std::span<uint32_t> pixels, int pitch, int width, int height) const {
  waterfall_.draw(pixels, pitch, width, height, waterfall_.marks(height, detector_.tone_hz()),
                  font_);
  if (text_ != nullptr) text_->draw(pixels, pitch, width, height, kWidth);
}

void WaterfallPanel::show_text(const reader::LiveReader* reader) {
  text_ = reader != nullptr ? std::make_unique<ReadTextPanel>(*reader, font_) : nullptr;
}

void WaterfallPanel::click(int y, int height) {
  detector_.set_tone_hz(waterfall_.axis(height).tone_at(y));
}

void WaterfallPanel::wheel(int notches) {
  detector_.set_tone_hz(tone_after_wheel(detector_.tone_hz(), notches));
}

}  // namespace torvak
