// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x16 character font of the video BIOS, code page 437, loaded from a PSF1 or PSF2
// console font (gzip-compressed or not). Without a usable font every glyph is blank.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torvak {

class BiosFont {
 public:
  static constexpr int kHeight = 16;

  // Loads `path`; on failure says so once on stderr and keeps blank glyphs.
  void load(const char* path);
  // 16 rows of 8 pixels, bit 7 the leftmost.
  const uint8_t* glyph(uint8_t code) const { return &glyphs_[static_cast<size_t>(code) * kHeight]; }

 private:
  bool parse(const uint8_t* data, size_t size);
  std::array<uint8_t, 256 * kHeight> glyphs_{};
};

}  // namespace torvak
