// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/pixel_text.h"

#include <cstddef>

namespace torvak {

// Paints the text one pixel row at a time across all its characters, testing rows and columns
// against the picture so that text may hang over an edge.
void draw_text(std::span<uint32_t> pixels, int pitch, int width, int height, int x, int y,
               std::string_view text, const BiosFont& font, uint32_t colour) {
  for (int line = 0; line < BiosFont::kHeight; ++line) {
    const int row = y + line;
    if (row < 0 || row >= height) continue;
    uint32_t* out = &pixels[static_cast<size_t>(row) * static_cast<size_t>(pitch)];
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t bits = font.glyph(static_cast<uint8_t>(text[i]))[line];
      const int left = x + static_cast<int>(i) * kTextCellWidth;
      for (int bit = 0; bit < kTextCellWidth; ++bit) {
        const int column = left + bit;
        // Bit 7 is the leftmost pixel: bits of 0x81 paint columns left and left + 7.
        if ((bits & (0x80 >> bit)) != 0 && column >= 0 && column < width) out[column] = colour;
      }
    }
  }
}

}  // namespace torvak
