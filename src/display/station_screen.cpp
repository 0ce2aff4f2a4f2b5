// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/station_screen.h"

#include <cstdint>

#include "display/grey_palette.h"
#include "program/program.h"
#include "program/text_screen.h"

namespace torvak {

namespace {

struct ModeRow {
  uint16_t vesa_mode;  // 0: BIOS mode 12h
  int16_t stats_row;
  int16_t raster_bottom;
  int16_t raster_right;
};

constexpr ModeRow kModes[4] = {
    {0x000, 24, 385, 639},
    {0x101, 24, 385, 639},
    {0x103, 32, 512, 799},
    {0x105, 42, 671, 1023},
};

}  // namespace

int16_t station_video_mode(const Program& p) {
  const int16_t mode = p.settings.videomode;
  return (mode >= 1 && mode <= 3) ? mode : 0;
}

void set_station_layout(Program& p) {
  const ModeRow& row = kModes[station_video_mode(p)];
  ScreenLayout& l = p.layout;
  l.stats_row = row.stats_row;
  l.raster_bottom = row.raster_bottom;
  l.raster_right = row.raster_right;
  l.frame_top_row = static_cast<int16_t>(l.stats_row + 1);
  l.text_row = static_cast<int16_t>(l.frame_top_row + 1);
  l.joint_row = static_cast<int16_t>(l.text_row + 1);
  l.keys1_row = static_cast<int16_t>(l.joint_row + 1);
  l.keys2_row = static_cast<int16_t>(l.keys1_row + 1);
  l.frame_bottom_row = static_cast<int16_t>(l.keys2_row + 1);
}

void set_station_mode(Program& p) {
  const ModeRow& row = kModes[station_video_mode(p)];
  if (row.vesa_mode == 0) {
    p.pc.set_video_mode(0x12);
    // Pixel value v shows DAC entry 48 + v, where the grey ramp lives.
    for (uint8_t reg = 0; reg < 16; ++reg) {
      p.pc.set_palette_register(reg, static_cast<uint8_t>(48 + reg));
    }
  } else {
    p.pc.vesa_set_mode(row.vesa_mode);
  }
  load_grey_palette(p);
}

void setup_station_screen(Program& p) {
  set_station_layout(p);
  set_station_mode(p);
  const ScreenLayout& l = p.layout;
  p.text.tx_text_dirty = 1;

  draw_box(p, l.frame_top_row, 1, l.frame_bottom_row, 79);
  draw_hline_joined(p, l.joint_row, 1, 79);
  draw_vline_joined(p, l.frame_top_row, 6, l.joint_row);
  draw_vline_joined(p, l.joint_row, 75, l.frame_bottom_row);

  p.station.status_dirty = 1;
  p.raster.raster_wrapped = 0;
}

}  // namespace torvak
