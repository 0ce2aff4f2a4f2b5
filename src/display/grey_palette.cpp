// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/grey_palette.h"

#include <cmath>
#include <cstdint>

#include "display/station_screen.h"
#include "program/program.h"

namespace torvak {

namespace {

uint8_t level(int value) { return static_cast<uint8_t>(value); }

void set_grey(Pc& pc, int entry, int grey) {
  pc.set_dac_register(static_cast<uint16_t>(entry), level(grey), level(grey), level(grey));
}

}  // namespace

void load_grey_palette(Program& p) {
  Pc& pc = p.pc;
  const Settings& s = p.settings;
  // F7 only ever gives 0 or 1; any other value counts as inverted, as F7 reads it.
  const bool inverted = s.inv_screen != 0;
  if (station_video_mode(p) == 0) {
    // Fifteen levels 0..56 in steps of 4, behind pixel values 1 to 15.
    for (int k = 0; k <= 14; ++k) set_grey(pc, 49 + k, inverted ? 60 - 4 * k : 4 * k);
    pc.set_dac_register(48, level(s.screen_red), level(s.screen_green), level(s.screen_blue));
    return;
  }
  // Text is drawn in pixel value 7 on pixel value 0.
  pc.set_dac_register(7, level(s.text_red), level(s.text_green), level(s.text_blue));
  pc.set_dac_register(0, level(s.screen_red), level(s.screen_green), level(s.screen_blue));
  for (int k = 0; k <= 63; ++k) set_grey(pc, 64 + k, inverted ? 63 - k : k);
}

void build_grey_tables(Program& p) {
  static constexpr double kExponent[3] = {1.0, 0.71, 2.0};
  const bool vga16 = station_video_mode(p) == 0;
  // The bases sit just above a whole number so that an exact product does not
  // truncate to the integer below it.
  const double span = vga16 ? 14.0 : 63.0;
  const double base = vga16 ? 1.0001 : 64.0001;
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 256; ++i) {
      const double x = i / 255.0;
      const double v = std::pow(x, kExponent[t]) * span + base;
      p.grey.grey_table[t][i] = static_cast<int16_t>(v);
    }
  }
}

}  // namespace torvak
