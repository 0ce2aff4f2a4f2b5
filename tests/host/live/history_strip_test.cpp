// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history's store and view: rows kept within the memory budget (the oldest
// going first), runs of other widths and colours, the tail, the picture written of it,
// and the view that follows the newest rows or is scrolled back.
#include "host/live/history_strip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/live/history_view.h"
#include "support/png_file.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

HistoryStrip::Colours greys(uint32_t salt = 0) {
  HistoryStrip::Colours colours{};
  for (size_t v = 0; v < colours.size(); ++v)
    colours[v] = static_cast<uint32_t>(v * 0x010101) ^ salt;
  return colours;
}

// Row r of a run holds the value r % 251 in every pixel.
void append_rows(HistoryStrip& strip, int width, uint64_t from, uint64_t count) {
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (uint64_t r = from; r < from + count; ++r) {
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(r % 251));
    strip.append(row);
  }
}

TEST(HistoryStripTest, KeepsTheNewestRowsWithinItsBudget) {
  const size_t budget = 4 * HistoryStrip::kBlockBytes;
  HistoryStrip strip(budget);
  strip.start_run(640, 57, greys());
  const uint64_t block_rows = HistoryStrip::kBlockBytes / 640;
  append_rows(strip, 640, 0, 20 * block_rows + 7);
  EXPECT_EQ(strip.finished(), 20 * block_rows + 7);
  EXPECT_LE(strip.held_bytes(), budget);
  // Whole blocks went, the oldest first; three full ones and the one being filled stay.
  EXPECT_EQ(strip.first_held(), 17 * block_rows);
  EXPECT_TRUE(strip.row(strip.first_held() - 1).pixels.empty());
  for (const uint64_t r : {strip.first_held(), strip.first_held() + 1, strip.finished() - 1}) {
    const HistoryStrip::Row row = strip.row(r);
    ASSERT_EQ(row.pixels.size(), 640u);
    EXPECT_EQ(row.pixels[0], r % 251);
    EXPECT_EQ(row.pixels[639], r % 251);
    EXPECT_EQ((*row.colours)[row.pixels[0]], r % 251 * 0x010101);
  }
  EXPECT_TRUE(strip.row(strip.end()).pixels.empty());
}

TEST(HistoryStripTest, RunsKeepTheirWidthAndColoursAndThePictureHoldsThemAll) {
  HistoryStrip strip;
  strip.start_run(640, 10, greys());
  append_rows(strip, 640, 0, 30);
  strip.start_run(800, 12, greys(0x800000));
  append_rows(strip, 800, 30, 20);
  // The tail: two rows below, as they stand.
  std::vector<uint8_t> tail(2 * 800, 7);
  strip.set_tail(tail, 2);
  EXPECT_EQ(strip.end(), 52u);
  EXPECT_EQ(strip.width(), 800);
  EXPECT_EQ(strip.line_rows(), 12);
  EXPECT_EQ(strip.row(29).pixels.size(), 640u);
  EXPECT_EQ(strip.row(30).pixels.size(), 800u);
  EXPECT_EQ((*strip.row(51).colours)[strip.row(51).pixels[5]], 7 * 0x010101u ^ 0x800000);

  // F7 in the newest run: its rows show the new colours, the older run's keep theirs.
  strip.set_colours(greys(0x008000));
  EXPECT_EQ((*strip.row(40).colours)[10], 10 * 0x010101u ^ 0x008000);
  EXPECT_EQ((*strip.row(10).colours)[10], 10 * 0x010101u);

  const test::TempDir dir;
  const auto path = dir.path() / "history.png";
  std::string error;
  ASSERT_TRUE(strip.write_png(path, error)) << error;
  const test::PngPicture picture = test::read_png(path.string());
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 52);
  const auto at = [&](int x, int y) { return picture.rgb[static_cast<size_t>(y * 800 + x)]; };
  EXPECT_EQ(at(0, 3), 3 * 0x010101u);
  EXPECT_EQ(at(639, 29), 29 * 0x010101u);
  EXPECT_EQ(at(640, 29), 0u);  // the narrower run padded with its background
  EXPECT_EQ(at(799, 35), 35 * 0x010101u ^ 0x008000);
  EXPECT_EQ(at(100, 51), 7 * 0x010101u ^ 0x008000);

  // Nothing received: no picture.
  HistoryStrip empty;
  EXPECT_FALSE(empty.write_png(dir.path() / "none.png", error));
}

TEST(HistoryViewTest, FollowsTheNewestRowsAndScrollsBackAndForth) {
  HistoryStrip strip(4 * HistoryStrip::kBlockBytes);
  strip.start_run(200, 10, greys());
  BiosFont font;
  font.load(PcConfig{}.font_path);
  HistoryView view(strip, font);
  constexpr int kWidth = 200, kHeight = 50;  // the bar over its last two columns
  std::vector<uint32_t> picture(kWidth * kHeight);
  const auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * kWidth + x)]; };
  const auto draw = [&] { view.draw(picture, kWidth, kWidth, kHeight, 1); };

  // Fewer rows than the view: from the top, black under them.
  append_rows(strip, 200, 0, 20);
  draw();
  EXPECT_EQ(at(5, 0), 0u);
  EXPECT_EQ(at(5, 19), 19 * 0x010101u);
  EXPECT_EQ(at(5, 20), 0u);
  EXPECT_EQ(view.top_row(kHeight), 0u);

  // Many rows: the newest at the bottom, following.
  append_rows(strip, 200, 20, 5000);
  draw();
  EXPECT_TRUE(view.following());
  EXPECT_EQ(at(5, kHeight - 1), 5019u % 251 * 0x010101);
  // Two notches back: two lines of ten rows; the view stays there as rows come.
  view.scroll(2, kHeight, 1);
  append_rows(strip, 200, 5020, 30);
  draw();
  EXPECT_FALSE(view.following());
  EXPECT_EQ(at(190, kHeight - 1), 4999u % 251 * 0x010101);
  // The label says how far back, over the strip's bottom rows (in the font's colour).
  EXPECT_NE(at(20, kHeight - 8), 4999u % 251 * 0x010101);
  // Far back: it stops at the oldest row held.
  view.scroll(100000, kHeight, 1);
  EXPECT_EQ(view.top_row(kHeight), strip.first_held());
  // Forward past the newest: following again.
  view.scroll(-100000, kHeight, 1);
  EXPECT_TRUE(view.following());
  draw();
  EXPECT_EQ(at(5, kHeight - 1), 5049u % 251 * 0x010101);

  // New tail rows: only the rows from the old tail's start down are drawn again, and the
  // picture is the one a whole draw makes.
  std::vector<uint8_t> tail(3 * 200, 9);
  strip.set_tail(tail, 3);
  std::vector<uint32_t> whole(kWidth * kHeight);
  view.draw(whole, kWidth, kWidth, kHeight, 1);
  view.draw(picture, kWidth, kWidth, kHeight, 1);
  strip.set_tail(std::vector<uint8_t>(3 * 200, 11), 3);
  view.draw(whole, kWidth, kWidth, kHeight, 1);
  const std::vector<uint32_t> before = picture;
  std::fill(picture.begin(), picture.begin() + 5 * kWidth, 0x123456u);  // must stay so
  EXPECT_EQ(view.draw_changes(picture, kWidth, kWidth, kHeight, 1), kHeight - 3);
  EXPECT_EQ(at(5, kHeight - 1), 11 * 0x010101u);
  EXPECT_EQ(at(5, 0), 0x123456u);
  std::copy(before.begin(), before.begin() + 5 * kWidth, picture.begin());
  EXPECT_EQ(picture, whole);
  // One row more finished: the view moved, all of it is drawn.
  append_rows(strip, 200, 5050, 1);
  EXPECT_EQ(view.draw_changes(picture, kWidth, kWidth, kHeight, 1), 0);

  // At twice the size each row is two pixels high and wide.
  std::vector<uint32_t> twice(kWidth * kHeight);
  view.draw(twice, kWidth, kWidth, kHeight, 2);
  EXPECT_EQ(twice[static_cast<size_t>((kHeight - 1) * kWidth + 3)], 11 * 0x010101u);
  EXPECT_EQ(twice[static_cast<size_t>((kHeight - 7) * kWidth + 3)], 5050u % 251 * 0x010101);
}

}  // namespace
}  // namespace torvak
