// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video_graphics.h"

#include <algorithm>

namespace torvak {

namespace {
constexpr uint8_t kTextPixel = 7;
constexpr uint8_t kTextBackground = 0;
}  // namespace

GraphicsScreen::GraphicsScreen(int max_height)
    : pixels_(static_cast<size_t>(kMaxWidth) * static_cast<size_t>(std::max(max_height, kMaxHeight))),
      chars_(static_cast<size_t>(kMaxWidth / kCellWidth) *
             static_cast<size_t>((std::max(max_height, kMaxHeight) + BiosFont::kHeight - 1) /
                                 BiosFont::kHeight)) {}

void GraphicsScreen::reset(int width, int height) {
  width_ = width;
  height_ = height;
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
  std::fill(chars_.begin(), chars_.end(), uint8_t{' '});
}

void GraphicsScreen::draw_char(int row, int col, uint8_t code, const BiosFont& font) {
  chars_[static_cast<size_t>(row * cols() + col)] = code;
  const uint8_t* glyph = font.glyph(code);
  const int top = row * BiosFont::kHeight;
  const int left = col * kCellWidth;
  const int lines = std::min(BiosFont::kHeight, height_ - top);
  for (int r = 0; r < lines; ++r) {
    uint8_t* out = &pixels_[index(left, top + r)];
    for (int b = 0; b < kCellWidth; ++b) {
      out[b] = (glyph[r] & (0x80 >> b)) != 0 ? kTextPixel : kTextBackground;
    }
  }
}

void GraphicsScreen::scroll_up() {
  const int lines = std::max(0, height_ - BiosFont::kHeight);
  const auto begin = pixels_.begin();
  std::copy(begin + static_cast<std::ptrdiff_t>(index(0, BiosFont::kHeight)),
            begin + static_cast<std::ptrdiff_t>(index(0, height_)), begin);
  std::fill(begin + static_cast<std::ptrdiff_t>(index(0, lines)),
            begin + static_cast<std::ptrdiff_t>(index(0, height_)), uint8_t{0});
  const auto chars = chars_.begin();
  const auto cells = static_cast<std::ptrdiff_t>(rows() * cols());
  std::copy(chars + cols(), chars + cells, chars);
  std::fill(chars + cells - cols(), chars + cells, uint8_t{' '});
}

}  // namespace torvak
