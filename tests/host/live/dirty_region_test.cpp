// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/dirty_region.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "host/live/frame_exchange.h"

namespace torvak {
namespace {

// Checks how changed screen areas are found, joined and passed to the window. Pictures that differ
// in chosen pixels are compared, and the resulting region is turned into rectangles (x, y, width,
// height) and set against hand-worked ones. The later test sends such regions through a frame
// exchange, where the order of publish and take decides what a taken frame reports as changed.
constexpr int kWidth = 64;
constexpr int kHeight = 100;  // six whole bands and one of four rows

// Only the slots that rects() says it filled are kept, so comparing vectors also checks the number
// of rectangles. The height must be that of the region's picture, since it cuts the last band
// short: row 99 gives a band from 96 that is 4 rows high, not 16.
std::vector<PixelRect> rects_of(const DirtyRegion& region, int height = kHeight) {
  std::array<PixelRect, kDirtyBands> out{};
  const size_t count = region.rects(height, out);
  return {out.begin(), out.begin() + static_cast<ptrdiff_t>(count)};
}

// Coordinates are not checked: x must stay below 64 and y below 100, or the write leaves the
// vector.
std::vector<uint32_t> with_changes(std::initializer_list<std::pair<int, int>> pixels) {
  std::vector<uint32_t> picture(kWidth * kHeight, 0x000080);
  for (const auto& [x, y] : pixels) picture[static_cast<size_t>(y * kWidth + x)] = 0xFFFFFF;
  return picture;
}

TEST(DirtyRegion, CoversTheChangedPixelsBandByBand) {
  const std::vector<uint32_t> before = with_changes({});
  struct Case {
    const char* what;
    std::vector<uint32_t> after;
    std::vector<PixelRect> expected;
  } cases[] = {
      {"nothing changed", with_changes({}), {}},
      {"one pixel: its band, one column", with_changes({{5, 20}}), {{5, 16, 1, 16}}},
      {"the first and last pixel of a row", with_changes({{0, 3}, {63, 3}}), {{0, 0, 64, 16}}},
      {"two rows of a band: their columns joined",
       with_changes({{10, 17}, {3, 30}}),
       {{3, 16, 8, 16}}},
      {"neighbouring bands: one rectangle", with_changes({{10, 15}, {12, 16}}), {{10, 0, 3, 32}}},
      {"bands apart: two rectangles",
       with_changes({{1, 2}, {40, 70}}),
       {{1, 0, 1, 16}, {40, 64, 1, 16}}},
      {"the last band ends with the screen", with_changes({{7, 99}}), {{7, 96, 1, 4}}},
  };
  for (const Case& c : cases) {
    const DirtyRegion region = DirtyRegion::between(before.data(), c.after.data(), kWidth, kHeight);
    EXPECT_EQ(region.empty(), c.expected.empty()) << c.what;
    EXPECT_EQ(rects_of(region), c.expected) << c.what;
  }
}

TEST(DirtyRegion, WholeCoversTheScreenAndMergingAddsUp) {
  EXPECT_EQ(rects_of(DirtyRegion::whole(kWidth, kHeight)),
            (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(rects_of(DirtyRegion::whole(1024, 768), 768),
            (std::vector<PixelRect>{{0, 0, 1024, 768}}));

  const std::vector<uint32_t> base = with_changes({});
  const std::vector<uint32_t> a = with_changes({{4, 1}});
  const std::vector<uint32_t> b = with_changes({{9, 2}, {0, 50}});
  DirtyRegion merged = DirtyRegion::between(base.data(), a.data(), kWidth, kHeight);
  merged.merge(DirtyRegion::between(base.data(), b.data(), kWidth, kHeight));
  // Pixels (4, 1) and (9, 2) share the first band, so columns 4 to 9 join to a width of 6. Pixel
  // (0, 50) lies in the band of rows 48 to 63 and keeps its own column.
  EXPECT_EQ(rects_of(merged), (std::vector<PixelRect>{{4, 0, 6, 16}, {0, 48, 1, 16}}));
  merged.merge(DirtyRegion{});
  EXPECT_EQ(rects_of(merged), (std::vector<PixelRect>{{4, 0, 6, 16}, {0, 48, 1, 16}}));
}

void publish(FrameExchange& frames, const DirtyRegion& changed, int width = kWidth) {
  Frame& frame = frames.back();
  frame.width = width;
  frame.height = kHeight;
  frame.changed = changed;
  frames.publish();
}

DirtyRegion changed_at(int x, int y) {
  const std::vector<uint32_t> base = with_changes({});
  const std::vector<uint32_t> after = with_changes({{x, y}});
  return DirtyRegion::between(base.data(), after.data(), kWidth, kHeight);
}

// The window may miss frames: the one it takes then carries what the missed ones changed.
TEST(FrameExchange, AFrameTakenAfterOthersWereMissedCarriesTheirChanges) {
  FrameExchange frames;
  EXPECT_EQ(frames.take(), nullptr);
  publish(frames, changed_at(1, 1));
  ASSERT_NE(frames.take(), nullptr);
  EXPECT_EQ(frames.take(), nullptr);

  // This frame is not taken before the next is published, so both changes must arrive together:
  // row 40 falls in the band from 32, row 80 in the one from 80.
  publish(frames, changed_at(2, 40));
  publish(frames, changed_at(3, 80));
  const Frame* frame = frames.take();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(rects_of(frame->changed), (std::vector<PixelRect>{{2, 32, 1, 16}, {3, 80, 1, 16}}));

  // Taken in time, a frame carries only its own changes.
  publish(frames, changed_at(4, 4));
  EXPECT_EQ(rects_of(frames.take()->changed), (std::vector<PixelRect>{{4, 0, 1, 16}}));

  // A missed frame of another size: the next one is redrawn whole.
  publish(frames, DirtyRegion::whole(32, kHeight), 32);
  // The last frame taken was 64 wide, as this one is, but the missed one between them was 32 wide,
  // so one pixel's band is not enough and the full 64 x 100 is expected.
  publish(frames, changed_at(5, 5));
  EXPECT_EQ(rects_of(frames.take()->changed), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
}

}  // namespace
}  // namespace torvak
