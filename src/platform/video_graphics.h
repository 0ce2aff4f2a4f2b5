// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics modes' frame buffer: one byte per pixel (12h uses values 0-15, the
// VESA modes 0-255), and the grid of characters the console has drawn into it, one per
// 8 x 16 cell, so that the screen's text can be read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bios_font.h"

namespace torvak {

class GraphicsScreen {
 public:
  static constexpr int kMaxWidth = 1024;
  static constexpr int kMaxHeight = 768;
  static constexpr int kCellWidth = 8;

  // `max_height`: the tallest mode it will be reset to (at least kMaxHeight).
  explicit GraphicsScreen(int max_height = kMaxHeight);

  // A mode set: the new size, every pixel 0, no characters.
  void reset(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int cols() const { return width_ / kCellWidth; }
  int rows() const { return (height_ + BiosFont::kHeight - 1) / BiosFont::kHeight; }

  uint8_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  const uint8_t* row(int y) const { return &pixels_[index(0, y)]; }
  void set_pixel(int x, int y, uint8_t value) { pixels_[index(x, y)] = value; }
  // The glyph in pixel value 7 on 0 at the cell; rows below the screen are cut off.
  void draw_char(int row, int col, uint8_t code, const BiosFont& font);
  uint8_t char_at(int row, int col) const {
    return chars_[static_cast<size_t>(row * cols() + col)];
  }
  // Everything moves up one character row; the bottom row becomes pixel value 0.
  void scroll_up();

 private:
  size_t index(int x, int y) const { return static_cast<size_t>(y * width_ + x); }

  int width_ = 0;
  int height_ = 0;
  // Sized once for the largest mode, so drawing never allocates.
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> chars_;
};

}  // namespace torvak
