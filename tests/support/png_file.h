// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG file read back as 0xRRGGBB pixels, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvak::test {

struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
};

// 0 x 0 when the file cannot be read as a PNG.
PngPicture read_png(const std::string& path);

}  // namespace torvak::test
