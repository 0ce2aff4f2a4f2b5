// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/screen_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "host/sim/sim_host.h"

namespace torvak {
namespace {

std::vector<PixelRect> rects_of(const DirtyRegion& region, int height) {
  std::array<PixelRect, kDirtyBands> out{};
  const size_t count = region.rects(height, out);
  return {out.begin(), out.begin() + static_cast<ptrdiff_t>(count)};
}

class ScreenCopyTest : public ::testing::Test {
 protected:
  ScreenCopyTest() : pc(host, PcConfig{}) {}

  // The frame holds exactly what the PC's own snapshot shows.
  void expect_frame_is_screen(const Frame& frame) const {
    std::vector<uint32_t> screen;
    pc.snapshot_rgb(screen);
    EXPECT_EQ(frame.width, pc.screen_width());
    EXPECT_EQ(frame.height, pc.screen_height());
    EXPECT_TRUE(frame.pixels == screen);
  }

  SimHost host;
  Pc pc;
  ScreenCopy copy;
  Frame a, b;  // two of the exchange's frames, taking turns
};

TEST_F(ScreenCopyTest, AGraphicsScreenChangesRowByRowAndAFrameAwayCatchesUp) {
  pc.set_video_mode(0x12);
  EXPECT_EQ(rects_of(copy.copy(pc, a, nullptr), 480), (std::vector<PixelRect>{{0, 0, 640, 480}}));
  expect_frame_is_screen(a);

  EXPECT_TRUE(copy.copy(pc, b, &a).empty());
  expect_frame_is_screen(b);

  pc.write_pixel(7, 10, 20);
  pc.write_pixel(7, 12, 21);
  EXPECT_EQ(rects_of(copy.copy(pc, b, &a), 480), (std::vector<PixelRect>{{10, 16, 3, 16}}));
  expect_frame_is_screen(b);

  // Frame a was away for that change; it gets it with the next one.
  pc.write_pixel(3, 639, 479);
  EXPECT_EQ(rects_of(copy.copy(pc, a, &b), 480), (std::vector<PixelRect>{{639, 464, 1, 16}}));
  expect_frame_is_screen(a);
}

TEST_F(ScreenCopyTest, ANewPaletteOrModeRecoloursEverything) {
  pc.set_video_mode(0x12);
  copy.copy(pc, a, nullptr);
  pc.write_pixel(5, 1, 1);
  copy.copy(pc, b, &a);

  // Pixel value 5 shows another colour: every pixel is looked at again.
  pc.set_palette_register(5, 0x3F);
  EXPECT_EQ(rects_of(copy.copy(pc, a, &b), 480), (std::vector<PixelRect>{{0, 0, 640, 480}}));
  expect_frame_is_screen(a);

  pc.vesa_set_mode(0x103);
  pc.write_pixel(200, 799, 599);
  EXPECT_EQ(rects_of(copy.copy(pc, b, &a), 600), (std::vector<PixelRect>{{0, 0, 800, 600}}));
  expect_frame_is_screen(b);
}

TEST_F(ScreenCopyTest, TheTextScreenIsComparedWithTheFramePublishedLast) {
  pc.set_video_mode(0x03);
  pc.display_cursor(false);
  EXPECT_EQ(rects_of(copy.copy(pc, a, nullptr), 400), (std::vector<PixelRect>{{0, 0, 640, 400}}));
  expect_frame_is_screen(a);
  EXPECT_TRUE(copy.copy(pc, b, &a).empty());

  // A character in row 4, column 11: its cell is x 80..87, y 48..63.
  pc.set_text_position(4, 11);
  pc.output_text("X");
  const std::vector<PixelRect> rects = rects_of(copy.copy(pc, b, &a), 400);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].y, 48);
  EXPECT_EQ(rects[0].height, 16);
  EXPECT_GE(rects[0].x, 80);
  EXPECT_LE(rects[0].x + rects[0].width, 88);
  expect_frame_is_screen(b);

  // Back to graphics after text: every row is converted anew, whatever a frame held.
  pc.set_video_mode(0x12);
  copy.copy(pc, a, &b);
  expect_frame_is_screen(a);
}

}  // namespace
}  // namespace torvak
