// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the BIOS font (8 x 16 pixels a character) drawn into a 32-bit XRGB picture,
// clipped to it: the labels of the window's panels. Allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bios_font.h"

namespace torvak {

inline constexpr int kTextCellWidth = 8;

// `pixels` has rows `pitch` pixels apart, `width` x `height` of them. The characters'
// set pixels are painted `colour`, the rest left as they are; (x, y) is the first
// character's top left corner.
void draw_text(std::span<uint32_t> pixels, int pitch, int width, int height, int x, int y,
               std::string_view text, const BiosFont& font, uint32_t colour);

inline int text_width(std::string_view text) {
  return static_cast<int>(text.size()) * kTextCellWidth;
}

}  // namespace torvak
