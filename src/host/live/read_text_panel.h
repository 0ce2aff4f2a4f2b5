// The text read off the tuned signal, one line across the foot of the waterfall: its
// newest characters, as many as fit, light on a dark strip. It asks the live reader
// for the line, which that keeps for any thread. The window's thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/reader/live_reader.h"
#include "platform/bios_font.h"

namespace torvak {

class ReadTextPanel {
 public:
  ReadTextPanel(const reader::LiveReader& reader, const BiosFont& font)
      : reader_(reader), font_(font) {}

  // Takes the reader's line; true when it changed.
  bool update();
  // The strip over the lowest rows of a panel `width` x `height` (XRGB, `pitch` pixels a
  // row); its characters as large as the panel is enlarged from `natural_width`.
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height, int natural_width) const;

  // The line in the font's code page: unreadable glyphs as a small square.
  static std::string shown(const std::string& text);

 private:
  const reader::LiveReader& reader_;
  const BiosFont& font_;
  std::string text_;  // as shown
};

}  // namespace torvak
