// SPDX-License-Identifier: GPL-3.0-or-later
// The station screen: mode set, layout numbers and the frame of every video mode.
#include "display/station_screen.h"

#include <gtest/gtest.h>

#include "display_station.h"

namespace torvak::test {
namespace {

struct ModeCase {
  int16_t videomode;
  uint16_t pc_mode;
  int width, height;
  int16_t stats_row, raster_bottom, raster_right;
};

constexpr ModeCase kModes[] = {
    {0, 0x12, 640, 480, 24, 385, 639},
    {1, 0x101, 640, 480, 24, 385, 639},
    {2, 0x103, 800, 600, 32, 512, 799},
    {3, 0x105, 1024, 768, 42, 671, 1023},
};

TEST(StationScreen, ModeAndLayoutOfEveryVideoMode) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.videomode);
    DisplayStation m({.videomode = c.videomode});
    const ScreenLayout& l = m.program.layout;
    EXPECT_EQ(m.pc.video_mode(), c.pc_mode);
    EXPECT_EQ(m.pc.screen_width(), c.width);
    EXPECT_EQ(m.pc.screen_height(), c.height);
    EXPECT_EQ(l.stats_row, c.stats_row);
    EXPECT_EQ(l.frame_top_row, c.stats_row + 1);
    EXPECT_EQ(l.text_row, c.stats_row + 2);
    EXPECT_EQ(l.joint_row, c.stats_row + 3);
    EXPECT_EQ(l.keys1_row, c.stats_row + 4);
    EXPECT_EQ(l.keys2_row, c.stats_row + 5);
    EXPECT_EQ(l.frame_bottom_row, c.stats_row + 6);
    EXPECT_EQ(l.raster_bottom, c.raster_bottom);
    EXPECT_EQ(l.raster_right, c.raster_right);
  }
}

// The frame as drawn, row by row, with its joints.
std::string frame_row(char left, char c2_5, char c6, char c7_74, char c75, char c76_78,
                      char right) {
  return std::string(1, left) + std::string(4, c2_5) + c6 + std::string(68, c7_74) + c75 +
         std::string(3, c76_78) + right;
}

TEST(StationScreen, FrameAndJointsOfEveryVideoMode) {
  const char h = '\xCD', v = '\xBA';
  const std::string rows[6] = {
      frame_row('\xC9', h, '\xCB', h, h, h, '\xBB'),       // frame_top_row
      frame_row(v, ' ', v, ' ', ' ', ' ', v),              // text_row
      frame_row('\xCC', h, '\xCA', h, '\xCB', h, '\xB9'),  // joint_row
      frame_row(v, ' ', ' ', ' ', v, ' ', v),              // keys1_row
      frame_row(v, ' ', ' ', ' ', v, ' ', v),              // keys2_row
      frame_row('\xC8', h, h, h, '\xCA', h, '\xBC'),       // frame_bottom_row
  };
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.videomode);
    DisplayStation m({.videomode = c.videomode});
    const int top = c.stats_row;  // frame_top_row as a 0-based row
    EXPECT_EQ(m.row_text(top - 1).substr(0, 80), std::string(80, ' '));  // stats_row
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.row_text(top + i).substr(0, 79), rows[i]) << i;
    EXPECT_EQ(m.pc.char_at(top + 6, 0), ' ');  // nothing below the frame
  }
}

TEST(StationScreen, PaletteRegistersOnlyInTheSixteenColourMode) {
  DisplayStation vga({.videomode = 0});
  for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(vga.pc.palette_register(reg), 48 + reg) << reg;

  // Mode 101h keeps the registers the mode set leaves.
  DisplayStation svga({.videomode = 1});
  SimMachine plain;
  plain.pc.vesa_set_mode(0x101);
  for (int reg = 0; reg < 16; ++reg) {
    EXPECT_EQ(svga.pc.palette_register(reg), plain.pc.palette_register(reg)) << reg;
  }
}

TEST(StationScreen, SetsTheRedrawFlagsAndClearsTheWrapFlag) {
  DisplayStation m;
  m.program.text.tx_text_dirty = 0;
  m.program.station.status_dirty = 0;
  m.program.raster.raster_wrapped = 1;
  setup_station_screen(m.program);
  EXPECT_EQ(m.program.text.tx_text_dirty, 1);
  EXPECT_EQ(m.program.station.status_dirty, 1);
  EXPECT_EQ(m.program.raster.raster_wrapped, 0);
}

// A second station run starts from a cleared screen with the frame drawn again.
TEST(StationScreen, EveryRunClearsTheRasterOfTheLastOne) {
  for (int videomode : {0, 3}) {
    SCOPED_TRACE(videomode);
    DisplayStation m({.videomode = videomode});
    m.feed_columns(std::vector<int>(40, 255));
    ASSERT_NE(m.pc.pixel(1, 1), 0);
    setup_station_screen(m.program);
    for (int x = 0; x < 48; ++x) {
      for (int y = 0; y < 60; ++y) ASSERT_EQ(m.pc.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(m.pc.char_at(m.program.layout.frame_top_row - 1, 0), 201);
  }
}

// Out-of-range modes can only come from an edited settings file; they get mode 0.
TEST(StationScreen, UnknownVideoModeIsTheSixteenColourMode) {
  for (int videomode : {-1, 4, 105}) {
    DisplayStation m({.videomode = videomode});
    EXPECT_EQ(m.pc.video_mode(), 0x12) << videomode;
    EXPECT_EQ(m.program.layout.raster_right, 639);
    EXPECT_EQ(m.program.grey.grey_table[0][255], 15);
  }
}

}  // namespace
}  // namespace torvak::test
