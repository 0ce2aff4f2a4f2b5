// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/read_text_line.h"

namespace torvak {

namespace {
constexpr char kSquare = static_cast<char>(0xFE);  // code page 437's small square
}  // namespace

std::string read_text_line(const std::string& text, size_t columns) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Anything else (the reader's U+FFFD for an unknown glyph) as the square.
    out += kSquare;
    i += c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return out.size() > columns ? out.substr(out.size() - columns) : out;
}

}  // namespace torvak
