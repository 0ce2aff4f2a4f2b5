// SPDX-License-Identifier: GPL-3.0-or-later
// The Feld-Hell fonts learnt from what is sent on the air (fonts/learn_fonts.py writes
// fonts/learnt_fonts.cpp): the station's own font and the fifteen fldigi sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace torvak::reader {

inline constexpr int kColumnRows = 14;  // half-dots in a column
inline constexpr size_t kWidestGlyph = 14;

struct LearntGlyph {
  char code;
  uint8_t lead;   // blank columns the sender keeps before the glyph's first keyed column
  uint8_t trail;  // ... and after its last
  uint8_t width;  // keyed columns, from the first keyed one to the last
  uint16_t columns[kWidestGlyph];  // bit r: row r keyed (row 0 is sent first)
};

struct LearntFont {
  std::string_view name;
  int gap;  // blank columns every character is sent with besides its own
  std::span<const LearntGlyph> glyphs;
};

inline constexpr size_t kLearntFontCount = 16;
extern const std::array<LearntFont, kLearntFontCount> kLearntFonts;

}  // namespace torvak::reader
