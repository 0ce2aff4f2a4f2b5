// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vga_dac.h"

namespace torvak {

namespace {

// EGA colour rgbRGB: bits 2, 1, 0 give two thirds of red, green, blue; bits 5, 4, 3 a third.
Rgb6 ega_colour(int i) {
  auto level = [i](int high, int low) {
    return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
  };
  return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

constexpr uint8_t kDefaultPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The 256-colour default: 16 EGA colours, 16 greys, then 9 rings of 24 hues (three
// intensities by three saturations), then 8 black.
constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// One ring: blue -> magenta -> red -> yellow -> green -> cyan -> blue, each component
// stepping through the five levels.
Rgb6 ring_colour(const uint8_t (&l)[5], int hue) {
  const int step = hue % 4;
  const int up = step;        // rising component
  const int down = 4 - step;  // falling component
  switch (hue / 4) {
    case 0:
      return {l[up], l[0], l[4]};
    case 1:
      return {l[4], l[0], l[down]};
    case 2:
      return {l[4], l[up], l[0]};
    case 3:
      return {l[down], l[4], l[0]};
    case 4:
      return {l[0], l[4], l[up]};
    default:
      return {l[0], l[down], l[4]};
  }
}

}  // namespace

void VgaDac::load_ega_palette() {
  for (int i = 0; i < 64; ++i) dac_[static_cast<size_t>(i)] = ega_colour(i);
  for (int r = 0; r < 16; ++r) palette_[static_cast<size_t>(r)] = kDefaultPalette[r];
}

void VgaDac::load_vga_palette() {
  for (int i = 0; i < 16; ++i) dac_[static_cast<size_t>(i)] = ega_colour(kDefaultPalette[i]);
  for (int i = 0; i < 16; ++i)
    dac_[static_cast<size_t>(16 + i)] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      dac_[static_cast<size_t>(32 + ring * 24 + hue)] = ring_colour(kRingLevels[ring], hue);
    }
  }
  for (int i = 248; i < 256; ++i) dac_[static_cast<size_t>(i)] = Rgb6{};
  for (int r = 0; r < 16; ++r) palette_[static_cast<size_t>(r)] = kDefaultPalette[r];
}

void VgaDac::set_palette_register(uint8_t reg, uint8_t value) {
  if (reg < 16) palette_[reg] = value & 0x3F;
}

void VgaDac::set_dac(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  if (index > 255) return;
  dac_[index] = Rgb6{static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                     static_cast<uint8_t>(blue & 0x3F)};
}

uint32_t VgaDac::rgb(int index) const {
  const Rgb6 c = dac(index);
  return static_cast<uint32_t>(level8(c.r)) << 16 | static_cast<uint32_t>(level8(c.g)) << 8 |
         level8(c.b);
}

uint32_t text_colour_rgb(int colour) {
  const Rgb6 c = ega_colour(kDefaultPalette[colour & 0x0F]);
  return static_cast<uint32_t>(VgaDac::level8(c.r)) << 16 |
         static_cast<uint32_t>(VgaDac::level8(c.g)) << 8 | VgaDac::level8(c.b);
}

}  // namespace torvak
