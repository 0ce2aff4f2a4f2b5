// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bios_font.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace torvak {

namespace {

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Whole file through zlib, which reads plain files as they are.
bool read_all(const char* path, std::vector<uint8_t>& out) {
  gzFile in = gzopen(path, "rb");
  if (in == nullptr) return false;
  uint8_t chunk[4096];
  int got = 0;
  // A console font is a few kilobytes; anything past 1 MB is not one.
  while ((got = gzread(in, chunk, sizeof chunk)) > 0 && out.size() < (1u << 20)) {
    out.insert(out.end(), chunk, chunk + got);
  }
  const bool ok = got == 0;
  gzclose(in);
  return ok;
}

}  // namespace

void BiosFont::load(const char* path) {
  std::vector<uint8_t> data;
  if (path == nullptr || !read_all(path, data)) {
    std::fprintf(stderr, "torvak: cannot read the console font %s; screen text will be blank\n",
                 path != nullptr ? path : "(none)");
    return;
  }
  if (!parse(data.data(), data.size())) {
    glyphs_.fill(0);
    std::fprintf(stderr, "torvak: %s is not a PSF console font; screen text will be blank\n", path);
  }
}

bool BiosFont::parse(const uint8_t* data, size_t size) {
  size_t header = 0;
  size_t count = 0;
  size_t height = 0;
  size_t row_bytes = 1;
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    // PSF1: magic, mode (bit 0: 512 glyphs), bytes per glyph; 8 pixels wide.
    header = 4;
    count = (data[2] & 1) != 0 ? 512 : 256;
    height = data[3];
  } else if (size >= 32 && le32(data) == 0x864AB572u) {
    // PSF2: magic, version, header size, flags, length, bytes per glyph, height, width.
    header = le32(data + 8);
    count = le32(data + 16);
    height = le32(data + 24);
    row_bytes = (le32(data + 28) + 7) / 8;
  } else {
    return false;
  }
  const size_t glyph_bytes = height * row_bytes;
  if (count < 256 || height == 0 || glyph_bytes == 0 || header > size ||
      (size - header) / glyph_bytes < 256) {
    return false;
  }
  // The leftmost 8 pixels of the top 16 rows; a shorter font leaves the rest blank.
  const size_t rows = height < kHeight ? height : kHeight;
  for (size_t g = 0; g < 256; ++g) {
    const uint8_t* src = data + header + g * glyph_bytes;
    for (size_t r = 0; r < rows; ++r) glyphs_[g * kHeight + r] = src[r * row_bytes];
  }
  return true;
}

}  // namespace torvak
