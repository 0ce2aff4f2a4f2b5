// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall in the window's dock, when received audio comes from a sound card or
// file: it reads the detector's recent audio, draws into the part of the window given
// to it, and tunes the detector where the operator clicks (the wheel nudges the tone by
// kToneStepHz). After the end of a sound file its rows go on, empty, and it says that
// the file has ended. The window's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/audio/audio_detector.h"
#include "host/audio/waterfall.h"
#include "host/live/window_panel.h"
#include "platform/bios_font.h"

namespace torvak {

class WaterfallPanel final : public WindowPanel {
 public:
  explicit WaterfallPanel(AudioDetector& detector);

  // Takes up what the detector has heard since (and, once a file has ended, an empty
  // row for each row's time since the last, on the clock `now_ms`); true when the
  // picture changed.
  bool update(uint64_t now_ms);
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height) const override;
  // A click on the spectra tunes the detector to the frequency of that column.
  bool click(int x, int y, int width, int height) override;
  // Wheel notches (+: up) move the tone up.
  bool wheel(int notches, int height) override;

  // The receive tone that the marker, the figure and the window title show, the one
  // place where it is read: the tone the detector follows (the set one without tuning).
  double tone_hz() const { return detector_.followed_tone_hz(); }

 private:
  AudioDetector& detector_;
  Waterfall waterfall_;
  BiosFont font_;
  uint64_t row_ms_;  // a row's time
  uint64_t last_row_ms_ = 0;
  bool ended_ = false;
};

}  // namespace torvak
