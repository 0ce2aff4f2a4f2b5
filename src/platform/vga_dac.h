// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA colour path: 16 attribute-controller palette registers (16-colour modes map a
// pixel value to a DAC entry through them) and the DAC's 256 entries of 6-bit red,
// green and blue (the DAC has only 6 bits per component).
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace torvak {

class VgaDac {
 public:
  VgaDac() { load_ega_palette(); }

  // What the BIOS loads at a 16-colour mode set (03h, 12h): the 64 EGA colours in
  // DAC 0-63 and palette registers 0, 1, 2, 3, 4, 5, 20, 7, 56..63.
  void load_ega_palette();
  // What the BIOS loads at a 256-colour mode set: the standard VGA 256-colour DAC.
  void load_vga_palette();

  void set_palette_register(uint8_t reg, uint8_t value);
  void set_dac(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
  Rgb6 dac(int index) const { return dac_[static_cast<size_t>(index & 0xFF)]; }
  uint8_t palette_register(int reg) const { return palette_[static_cast<size_t>(reg & 0x0F)]; }

  // 0xRRGGBB of a DAC entry and of a 16-colour pixel value.
  uint32_t rgb(int index) const;
  uint32_t rgb16(int pixel) const { return rgb(palette_register(pixel)); }

  // A 6-bit level as 8 bits: v * 255 / 63, so 0 -> 0 and 63 -> 255.
  static uint8_t level8(uint8_t v) { return static_cast<uint8_t>(v * 255 / 63); }

 private:
  std::array<Rgb6, 256> dac_{};
  std::array<uint8_t, 16> palette_{};
};

// The 16 text-mode colours as 0xRRGGBB (the EGA palette through the default registers).
uint32_t text_colour_rgb(int colour);

}  // namespace torvak
