// SPDX-License-Identifier: GPL-3.0-or-later
// Text mode 03h: 80 x 25 cells of (character, attribute) at B800:0000.
// Attribute: bits 3-0 foreground, bits 6-4 background, bit 7 blink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

namespace torvak {

class TextScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  void clear(uint8_t attr) { cells_.fill(TextCell{' ', attr}); }
  TextCell cell(int row, int col) const { return cells_[index(row, col)]; }
  void set(int row, int col, TextCell cell) { cells_[index(row, col)] = cell; }
  // Rows first..last (0-based) move up by one; the last is blanked in `attr`.
  void scroll_up(int first, int last, uint8_t attr);

 private:
  static size_t index(int row, int col) { return static_cast<size_t>(row * kCols + col); }
  std::array<TextCell, kCols * kRows> cells_{};
};

}  // namespace torvak
