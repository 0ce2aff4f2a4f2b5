// PNG files of the screen (headless screenshots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvak {

// Writes `width` x `height` pixels of 0xRRGGBB, row by row, as an 8-bit RGB PNG. On
// failure returns false and says why in `error`.
bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error);
// Writes `width` x `height` pixel values (rows `stride` bytes apart) as an 8-bit PNG with
// the palette `colours` (0xRRGGBB for each value).
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       int stride, const uint32_t (&colours)[256], std::string& error);

}  // namespace torvak
