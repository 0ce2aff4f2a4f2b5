// The waterfall beside the station's screen, when received audio comes from a sound
// card or file: it reads the detector's recent audio, draws into the part of the
// window given to it, and tunes the detector where the operator clicks (the wheel
// nudges the tone by 10 Hz). The window's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/audio/audio_detector.h"
#include "host/audio/waterfall.h"
#include "host/live/read_text_panel.h"
#include "platform/bios_font.h"

namespace torvak {

class WaterfallPanel {
 public:
  // Its width in the window, at the screen's own scale.
  static constexpr int kWidth = 256;

  explicit WaterfallPanel(AudioDetector& detector);

  // Takes up what the detector has heard since; true when the picture changed.
  bool update();
  // The panel into `pixels` (XRGB, `pitch` pixels a row), `width` x `height`.
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height) const;
  // A click on row `y` of the panel, `height` rows high, tunes the detector there.
  void click(int y, int height);
  // Wheel notches (+: up) move the tone up.
  void wheel(int notches);
  // The tuned signal's text across the foot of the waterfall; it outlives the panel.
  void show_text(const reader::LiveReader* reader);
  const BiosFont& font() const { return font_; }

 private:
  AudioDetector& detector_;
  Waterfall waterfall_;
  BiosFont font_;
  std::unique_ptr<ReadTextPanel> text_;
};

}  // namespace torvak
