// SPDX-License-Identifier: GPL-3.0-or-later
// State of the receive display: the screen layout, grey tables and raster.
//
// Sharing map: all three records are the foreground's alone. The tick handler neither
// reads nor writes them; the raster meets the handler only through the SampleRing.
#pragma once

#include <cstdint>

namespace torvak {

// Set per video mode when the station screen is set up; read by the status rows, the
// text row and the raster.
struct ScreenLayout {
  int16_t stats_row = 0;
  int16_t frame_top_row = 0;
  int16_t text_row = 0;
  int16_t joint_row = 0;
  int16_t keys1_row = 0;
  int16_t keys2_row = 0;
  int16_t frame_bottom_row = 0;
  int16_t raster_bottom = 0;
  int16_t raster_right = 0;
};

// Built when a station run starts (build_grey_tables); read by draw_samples.
struct GreyTables {
  int16_t grey_table[3][256] = {};
};

// Positions and limits are non-negative and compared unsigned. Written by the raster set-up
// and draw_samples; pending_width_change also by F9.
struct Raster {
  uint16_t line_pitch = 0;
  uint16_t column_x_limit = 0;
  uint16_t lower_base_limit = 0;
  uint16_t width_change_limit = 0;
  uint16_t upper_base = 0;
  uint16_t lower_base = 0;
  uint16_t upper_x = 0;
  uint16_t lower_x = 0;
  uint16_t upper_next_x = 0;
  uint16_t lower_next_x = 0;
  uint16_t upper_next_base = 0;
  uint16_t lower_next_base = 0;
  uint16_t column_countdown = 0;
  int16_t raster_wrapped = 0;
  int16_t pending_width_change = 0;
};

}  // namespace torvak
