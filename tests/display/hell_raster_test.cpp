// SPDX-License-Identifier: GPL-3.0-or-later
// The two-copy Hell raster: geometry, look-ahead repeat, return to the top, width
// change, and the live and replay sample sources with the capture step.
#include "display/hell_raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display_station.h"
#include "station/capture_replay.h"

namespace torvak::test {
namespace {

struct GeometryCase {
  int16_t resolution, extra_res, row_space;
  int samples_per_column, column_width, line_pitch;
  int column_x_limit, lower_base_limit, width_change_limit;
};

TEST(HellRaster, GeometryOfEverySetting) {
  constexpr GeometryCase kCases[] = {
      {1, 0, 1, 14, 1, 29, 637, 371, 629},  {1, 1, 0, 14, 2, 28, 636, 371, 619},
      {2, 0, 1, 28, 1, 57, 637, 357, 629},  {2, 1, 9, 28, 2, 65, 636, 357, 619},
      {3, 0, 1, 42, 2, 85, 636, 343, 619},  {3, 1, 1, 42, 3, 85, 635, 343, 609},
      {4, 0, 0, 56, 2, 112, 636, 329, 619}, {4, 1, 1, 56, 3, 113, 635, 329, 609},
  };
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.resolution << " " << c.extra_res << " " << c.row_space);
    DisplayStation m(
        {.resolution = c.resolution, .extra_res = c.extra_res, .row_space = c.row_space});
    const Raster& r = m.program.raster;
    EXPECT_EQ(m.program.timing.samples_per_column, c.samples_per_column);
    EXPECT_EQ(m.program.timing.column_width, c.column_width);
    EXPECT_EQ(r.line_pitch, c.line_pitch);
    EXPECT_EQ(r.column_x_limit, c.column_x_limit);
    EXPECT_EQ(r.lower_base_limit, c.lower_base_limit);
    EXPECT_EQ(r.width_change_limit, c.width_change_limit);
    const int w = c.column_width;
    EXPECT_EQ(r.upper_x, 1);
    EXPECT_EQ(r.lower_x, 1 + w);
    EXPECT_EQ(r.upper_next_x, 1 + 5 * w);
    EXPECT_EQ(r.lower_next_x, 1 + 6 * w);
    EXPECT_EQ(r.upper_base, 0);
    EXPECT_EQ(r.lower_base, c.samples_per_column);
    EXPECT_EQ(r.upper_next_base, 0);
    EXPECT_EQ(r.lower_next_base, c.samples_per_column);
    EXPECT_EQ(r.column_countdown, c.samples_per_column);
  }
}

// Column n is drawn in the n-th pixel value of the ramp after its lowest one, round
// and round, so that every pixel tells which column drew it.
struct Tags {
  uint8_t low, count;
  explicit Tags(const DisplayStation& m)
      : low(static_cast<uint8_t>(m.program.grey.grey_table[0][0] + 1)),
        count(static_cast<uint8_t>(m.program.grey.grey_table[0][255] - low + 1)) {}
  uint8_t pixel(long column) const { return static_cast<uint8_t>(low + column % count); }
  std::vector<int> levels(const DisplayStation& m, long from, long to) const {
    std::vector<int> out;
    for (long n = from; n < to; ++n) out.push_back(m.level_for_pixel(pixel(n)));
    return out;
  }
};

// What the screen shows after `columns` whole columns, worked out from the picture
// the raster is meant to give: positions 1, 1 + w, ... up to the column limit, the
// last five of each line repeated at the start of the next, the lower copy one
// position right of the upper, lines used while the lower copy fits, then the top
// line again, and the erase pixel just right of the last column in each copy.
struct ExpectedRaster {
  int w, spc, pitch, lines = 0, positions;
  long columns;

  ExpectedRaster(const DisplayStation& m, long drawn) : columns(drawn) {
    const Raster& r = m.program.raster;
    w = m.program.timing.column_width;
    spc = m.samples_per_column();
    pitch = r.line_pitch;
    while (spc + lines * pitch <= r.lower_base_limit) ++lines;
    positions = (r.column_x_limit - 1) / w + 1;
  }
  // First new column of pass L over the lines (pass 0 is the top line the first time).
  long first_new(long pass) const {
    return pass == 0 ? 0 : positions + (positions - 5) * (pass - 1);
  }
  // The column at position j of a pass: the lower copy shows the one before the upper.
  long column_at(long pass, int j, bool lower) const {
    return (pass == 0 ? j : first_new(pass) - 5 + j) - (lower ? 1 : 0);
  }
  // Pass and position of the upper copy of column c (not its look-ahead repeat).
  std::pair<long, int> place(long c) const {
    if (c < positions) return {0, static_cast<int>(c)};
    return {1 + (c - positions) / (positions - 5),
            static_cast<int>(5 + (c - positions) % (positions - 5))};
  }
  // The lower copy of column c sits where the upper copy of column c + 1 goes.
  bool is_erase(int x, int line, bool lower) const {
    const auto [pass, j] = place(lower ? columns : columns - 1);
    return line == pass % lines && x == 1 + (j + 1) * w;
  }
  // The column drawn last at (x, y); -1 where nothing is drawn, -2 the erase pixel.
  long at(int x, int y) const {
    if (y < 1 || x < 1) return -1;
    const int line = (y - 1) / pitch, row = (y - 1) % pitch;
    if (line >= lines || row >= 2 * spc) return -1;
    const bool lower = row >= spc;
    if (is_erase(x, line, lower)) return -2;
    const int j = (x - 1) / w;
    if (j >= positions) return -1;
    long last = -1;
    for (long pass = line;; pass += lines) {
      const long c = column_at(pass, j, lower);
      if (c >= columns) break;
      if (c >= 0) last = c;
    }
    return last;
  }
};

// The first pixel row of the status texts: the raster area ends above it.
int status_top(const DisplayStation& m) {
  return (m.program.layout.stats_row - 1) * (m.pc.screen_height() / m.pc.char_rows());
}

void expect_screen(const DisplayStation& m, const Tags& tags, long columns) {
  const ExpectedRaster e(m, columns);
  int faults = 0;
  for (int y = 0; y < status_top(m); ++y) {
    for (int x = 0; x <= m.program.layout.raster_right; ++x) {
      const long c = e.at(x, y);
      const int want = c < 0 ? 0 : tags.pixel(c);
      if (m.pc.pixel(x, y) != want && ++faults <= 10) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{m.pc.pixel(x, y)} << ", wanted "
                      << want << " (column " << c << ")";
      }
    }
  }
  EXPECT_EQ(faults, 0);
}

TEST(HellRaster, DefaultGeometryLinesRepeatAndReturnToTheTop) {
  for (int videomode : {0, 1}) {
    SCOPED_TRACE(videomode);
    DisplayStation m({.videomode = videomode});
    const Tags tags(m);
    // Line 0 holds columns 0..636; lines 1..5 hold 632 new ones each from x = 6.
    m.feed_columns(tags.levels(m, 0, 1300));
    EXPECT_EQ(m.pc.pixel(1, 1), tags.pixel(0));
    EXPECT_EQ(m.pc.pixel(637, 1), tags.pixel(636));
    EXPECT_EQ(m.pc.pixel(2, 56), tags.pixel(0));  // lower copy one column right
    EXPECT_EQ(m.pc.pixel(1, 56), 0);
    for (int x = 633; x <= 637; ++x) {
      EXPECT_EQ(m.pc.pixel(x - 632, 58), m.pc.pixel(x, 1)) << x;    // upper copy
      EXPECT_EQ(m.pc.pixel(x - 632, 113), m.pc.pixel(x, 56)) << x;  // lower copy
    }
    EXPECT_EQ(m.pc.pixel(6, 58), tags.pixel(637));
    EXPECT_EQ(m.pc.pixel(7, 113), tags.pixel(637));
    for (int x = 0; x < 640; ++x) ASSERT_EQ(m.pc.pixel(x, 57), 0) << x;  // row_space
    expect_screen(m, tags, 1300);

    // Six lines, then the top line again at x = 1.
    m.feed_columns(tags.levels(m, 1300, 3817));
    for (int x = 0; x < 640; ++x) {
      for (int y = 342; y < status_top(m); ++y) ASSERT_EQ(m.pc.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_NE(m.pc.pixel(637, 341), 0);
    EXPECT_EQ(m.pc.pixel(6, 1), tags.pixel(3797));
    expect_screen(m, tags, 3817);
    EXPECT_EQ(m.program.raster.upper_base, 0);
    EXPECT_EQ(m.program.raster.lower_base, 28);
  }
}

TEST(HellRaster, WiderColumnsRepeatFiveColumnsToo) {
  for (int extra_res : {0, 1}) {
    SCOPED_TRACE(extra_res);
    DisplayStation m({.videomode = 1, .resolution = 3, .extra_res = extra_res});
    const Tags tags(m);
    const int w = m.program.timing.column_width;
    const long per_line = (m.program.raster.column_x_limit - 1) / w + 1;  // 318 or 212
    const long columns = per_line + 2 * (per_line - 5) + 30;              // into the top line again
    m.feed_columns(tags.levels(m, 0, columns));
    // The next line goes on at x = 11 (width 2) or x = 16 (width 3).
    EXPECT_EQ(m.pc.pixel(1 + 5 * w, 86), tags.pixel(per_line));
    EXPECT_EQ(m.pc.pixel(5 * w, 86), tags.pixel(per_line - 1));
    EXPECT_EQ(m.pc.pixel(1, 86), tags.pixel(per_line - 5));
    expect_screen(m, tags, columns);
  }
}

TEST(HellRaster, FirstSampleOfAColumnOnTheBottomRowLastOnTheTop) {
  DisplayStation m({.videomode = 1});
  std::vector<int16_t> samples;
  for (int i = 0; i < 28; ++i) samples.push_back(static_cast<int16_t>(110 + 9 * i));
  m.feed(samples);
  const int16_t* table = m.program.grey.grey_table[0];
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(m.pc.pixel(1, 28 - i), table[9 * i]) << i;  // upper copy
    EXPECT_EQ(m.pc.pixel(2, 56 - i), table[9 * i]) << i;  // lower copy
    EXPECT_EQ(m.pc.pixel(2, 28 - i), 0) << i;             // erased ahead
    EXPECT_EQ(m.pc.pixel(3, 56 - i), 0) << i;
  }
}

TEST(HellRaster, LiveSamplesLessTheOffsetWithinTheRamp) {
  DisplayStation m({.videomode = 1});
  m.program.settings.ad_offset = 110;
  // Live the samples are taken less ad_offset and held in 0..255.
  const std::vector<int16_t> samples = {0, 109, 110, 111, 200, 364, 365, 366, 4096};
  std::vector<int16_t> column;
  for (int16_t s : samples) column.insert(column.end(), 28, s);
  std::memcpy(m.program.capture.capture_name, "HELLRX1.HRX", 12);
  toggle_capture(m.program);
  ASSERT_EQ(m.program.capture.capture_open, 1);
  m.feed(column);
  close_capture(m.program);
  const std::vector<int> levels = {0, 0, 0, 1, 90, 254, 255, 255, 255};
  std::string expected;
  for (int level : levels) expected += std::string(28, static_cast<char>(level));
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), expected);
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(m.pc.pixel(1 + static_cast<int>(i), 1), m.program.grey.grey_table[0][levels[i]]) << i;
  }
  EXPECT_EQ(m.pc.pixel(1, 1), 64);
  EXPECT_EQ(m.pc.pixel(9, 1), 127);
}

TEST(HellRaster, EmptyRingDrawsNothing) {
  DisplayStation m({.videomode = 1});
  m.program.ring.ring_read = 7;
  m.program.ring.sample_ring[7] = -1;
  m.program.ring.sample_ring[8] = 200;
  draw_samples(m.program);
  EXPECT_EQ(m.program.ring.ring_read, 7);
  EXPECT_EQ(m.program.raster.column_countdown, 28);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(m.pc.pixel(x, 28), 0);
}

// Replay hands over one byte per tick, drawn as it stands; the ring is left alone, and
// a capture records what is drawn.
TEST(HellRaster, ReplayedSamplesLeaveTheRingAndAreCaptured) {
  DisplayStation m({.videomode = 1});
  std::string bytes;
  for (int i = 0; i < 28; ++i) bytes += static_cast<char>(i * 9);
  m.dir.write("OLD.HRX", bytes);
  m.program.ring.sample_ring[0] = 4096;  // live samples waiting, not for replay
  m.program.ring.sample_ring[1] = -1;
  Replay& replay = m.program.replay;
  replay.replay_mode = 1;
  std::memcpy(replay.replay_name, "OLD.HRX", 8);
  replay.replay_file = m.pc.file_open("OLD.HRX", "rb");
  ASSERT_GE(replay.replay_file, 0);
  std::memcpy(m.program.capture.capture_name, "HELLRX2.HRX", 12);
  toggle_capture(m.program);
  for (int i = 0; i < 28; ++i) {
    m.program.timer.wait_ticks = 0;  // the tick that lets the next byte through
    draw_samples(m.program);
  }
  close_capture(m.program);
  EXPECT_EQ(m.program.ring.ring_read, 0);
  EXPECT_EQ(m.dir.read("HELLRX2.HRX"), bytes);
  for (int i = 0; i < 28; ++i)
    EXPECT_EQ(m.pc.pixel(1, 28 - i), m.program.grey.grey_table[0][i * 9]);
  EXPECT_EQ(m.program.raster.upper_x, 2);
}

// F9's effect (the key itself belongs to the station loop): extra_res flipped and a
// change of +1 or -1 pending until a column end with the upper copy below the limit.
void press_f9(DisplayStation& m, int16_t change) {
  m.program.settings.extra_res = change > 0 ? 1 : 0;
  m.program.raster.pending_width_change = change;
}

TEST(HellRaster, WidthChangeAtTheNextColumnEndBelowTheLimit) {
  DisplayStation m({.videomode = 1});
  const Tags tags(m);
  m.feed_columns(tags.levels(m, 0, 10));
  press_f9(m, +1);
  m.feed_columns(tags.levels(m, 10, 13));
  EXPECT_EQ(m.program.raster.pending_width_change, 0);
  EXPECT_EQ(m.program.timing.column_width, 2);
  EXPECT_EQ(m.program.raster.column_x_limit, 636);
  // Column 10 was drawn narrow at x = 11; its erase pixel stays as a gap.
  EXPECT_EQ(m.pc.pixel(11, 1), tags.pixel(10));
  EXPECT_EQ(m.pc.pixel(12, 1), 0);
  for (int x : {13, 14}) EXPECT_EQ(m.pc.pixel(x, 1), tags.pixel(11)) << x;
  for (int x : {15, 16}) EXPECT_EQ(m.pc.pixel(x, 29), tags.pixel(11)) << x;  // lower copy
  for (int x : {15, 16}) EXPECT_EQ(m.pc.pixel(x, 1), tags.pixel(12)) << x;

  // And back: after a narrowing the next column covers the last pixel of the wide one.
  press_f9(m, -1);
  m.feed_columns(tags.levels(m, 13, 15));
  EXPECT_EQ(m.program.timing.column_width, 1);
  EXPECT_EQ(m.pc.pixel(17, 1), tags.pixel(13));
  EXPECT_EQ(m.pc.pixel(18, 1), tags.pixel(14));
}

TEST(HellRaster, WidthChangeNearTheRightEdgeWaitsForTheNextLine) {
  DisplayStation m({.videomode = 1});
  const Tags tags(m);
  m.feed_columns(tags.levels(m, 0, 628));  // column 628 is next, at x = 629
  press_f9(m, +1);
  m.feed_columns(tags.levels(m, 628, 637));  // the rest of the line, still narrow
  EXPECT_EQ(m.program.raster.pending_width_change, 1);
  EXPECT_EQ(m.pc.pixel(637, 1), tags.pixel(636));
  m.feed_columns(tags.levels(m, 637, 640));
  // Applied at the end of the first column on the next line (x = 6).
  EXPECT_EQ(m.program.raster.pending_width_change, 0);
  EXPECT_EQ(m.pc.pixel(6, 58), tags.pixel(637));
  EXPECT_EQ(m.pc.pixel(7, 58), 0);
  for (int x : {8, 9}) EXPECT_EQ(m.pc.pixel(x, 58), tags.pixel(638)) << x;
  for (int x : {10, 11}) EXPECT_EQ(m.pc.pixel(x, 86), tags.pixel(638)) << x;
  for (int x : {10, 11}) EXPECT_EQ(m.pc.pixel(x, 58), tags.pixel(639)) << x;
}

// With the limit of the starting width, a narrowing asked for just before the lower
// look-ahead of a wide column turns the corner would land after it, and the lower copy
// would skip a line. The limit follows the width, so it waits for the next line.
TEST(HellRaster, NarrowingFromAWideningWaitsForTheNextLine) {
  DisplayStation m({.videomode = 1});
  const Tags tags(m);
  press_f9(m, +1);
  m.feed_columns(tags.levels(m, 0, 312));  // wide from column 1; column 312 at x = 625
  ASSERT_EQ(m.program.raster.upper_x, 625);
  EXPECT_EQ(m.program.raster.width_change_limit, 619);
  press_f9(m, -1);
  m.feed_columns(tags.levels(m, 312, 340));
  const Raster& r = m.program.raster;
  EXPECT_EQ(r.pending_width_change, 0);
  EXPECT_EQ(m.program.timing.column_width, 1);
  EXPECT_EQ(r.width_change_limit, 629);
  EXPECT_EQ(r.upper_base, 57);
  EXPECT_EQ(r.lower_base, 85);
  EXPECT_EQ(r.lower_x, r.upper_x + 1);
  // The lower copy stays on the line below the upper one: nothing on line 2.
  for (int x = 0; x < 640; ++x) {
    for (int y = 115; y <= 170; ++y) ASSERT_EQ(m.pc.pixel(x, y), 0) << x << "," << y;
  }
}

// A widening asked for a few columns below the limit would place the look-aheads
// beyond the new column limit at once: both would turn the corner early, and on every
// line after it the lower copy would sit under the upper one instead of one column
// right. It waits for the next line instead.
TEST(HellRaster, WideningJustBelowTheLimitKeepsTheLowerCopyOneColumnRight) {
  for (int at : {625, 628}) {
    SCOPED_TRACE(at);
    DisplayStation m({.videomode = 1});
    const Tags tags(m);
    m.feed_columns(tags.levels(m, 0, at - 1));  // the next column is at x = at
    ASSERT_EQ(m.program.raster.upper_x, at);
    press_f9(m, +1);
    m.feed_columns(tags.levels(m, at - 1, at + 400));
    EXPECT_EQ(m.program.timing.column_width, 2);
    const Raster& r = m.program.raster;
    EXPECT_EQ(r.lower_x, r.upper_x + 2);
    // On the next line, the lower copy shows the column before the upper copy's.
    for (int x = 12; x <= 636; ++x) {
      const int upper = m.pc.pixel(x, 58) - tags.low;
      const int lower = m.pc.pixel(x, 86) - tags.low;
      ASSERT_EQ((upper - lower + tags.count) % tags.count, 1) << "x " << x;
    }
  }
}

// The larger modes and the ends of the row_space range: every line, the return to the
// top and the first columns of the top line's second pass.
TEST(HellRaster, EveryModeThroughTheReturnToTheTop) {
  constexpr DisplayOptions kCases[] = {
      {.videomode = 2, .resolution = 1, .extra_res = 0, .row_space = 0},
      {.videomode = 2, .resolution = 4, .extra_res = 1, .row_space = 9},
      {.videomode = 3, .resolution = 2, .extra_res = 0, .row_space = 1},
      {.videomode = 3, .resolution = 3, .extra_res = 1, .row_space = 0},
      {.videomode = 0, .resolution = 4, .extra_res = 0, .row_space = 9},
      {.videomode = 1, .resolution = 1, .extra_res = 1, .row_space = 9},
  };
  for (const DisplayOptions& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.videomode << " " << c.resolution << " " << c.extra_res << " " << c.row_space);
    DisplayStation m(c);
    const Tags tags(m);
    const ExpectedRaster e(m, 0);
    const long columns = e.positions + (e.positions - 5) * e.lines + 7;
    m.feed_columns(tags.levels(m, 0, columns));
    expect_screen(m, tags, columns);
  }
}

// F9 at any column, near the edges, across returns to the top: after every column end
// the lower copy is one column right of the upper one on the line below it, or has just
// gone on to the next line at x = 1 + 5w while the upper one draws its last column; and
// nothing is drawn in pixel row 0, columns 0 and raster_right, or below raster_bottom.
TEST(HellRaster, WidthChangesAnywhereKeepTheCopiesInStep) {
  constexpr DisplayOptions kCases[] = {
      {.videomode = 0, .resolution = 2, .extra_res = 0, .row_space = 1},
      {.videomode = 0, .resolution = 1, .extra_res = 1, .row_space = 0},
      {.videomode = 2, .resolution = 4, .extra_res = 0, .row_space = 9},
      {.videomode = 3, .resolution = 3, .extra_res = 1, .row_space = 1},
  };
  for (const DisplayOptions& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.videomode << " " << c.resolution << " " << c.extra_res << " " << c.row_space);
    DisplayStation m(c);
    const Raster& r = m.program.raster;
    // The frame below the raster is drawn already: all outside the raster stays as it is.
    const int right = m.program.layout.raster_right;
    const int bottom = m.program.layout.raster_bottom;
    std::vector<uint8_t> before;
    for (int y = 0; y < m.pc.screen_height(); ++y) {
      for (int x = 0; x < m.pc.screen_width(); ++x) before.push_back(m.pc.pixel(x, y));
    }
    const int spc = m.samples_per_column();
    uint32_t seed = 12345;  // F9 at pseudo-random columns, the same every run
    int faults = 0;
    for (long column = 0; column < 6000 && faults < 5; ++column) {
      seed = seed * 1103515245u + 12345u;
      if (r.pending_width_change == 0 && (seed >> 16) % 40 == 0) {
        press_f9(m, m.program.settings.extra_res != 0 ? -1 : +1);
      }
      m.feed_columns({static_cast<int>(column % 200)});
      const int w = m.program.timing.column_width;
      const bool in_step = r.lower_base == r.upper_base + spc
                               ? r.lower_x == r.upper_x + w
                               : r.lower_x == 1 + 5 * w && r.upper_x + w > r.column_x_limit;
      const bool ahead =
          (r.upper_next_base != r.upper_base || r.upper_next_x == r.upper_x + 5 * w) &&
          (r.lower_next_base != r.lower_base || r.lower_next_x == r.lower_x + 5 * w);
      if (!in_step || !ahead) {
        ++faults;
        ADD_FAILURE() << "column " << column << ", width " << w << ": upper " << r.upper_x << ","
                      << r.upper_base << " ahead " << r.upper_next_x << "," << r.upper_next_base
                      << ", lower " << r.lower_x << "," << r.lower_base << " ahead "
                      << r.lower_next_x << "," << r.lower_next_base;
      }
    }
    int outside = 0;
    for (int y = 0; y < m.pc.screen_height(); ++y) {
      for (int x = 0; x < m.pc.screen_width(); ++x) {
        if (x != 0 && x < right && y != 0 && y <= bottom) continue;
        if (m.pc.pixel(x, y) != before[static_cast<size_t>(y * m.pc.screen_width() + x)]) ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
  }
}

TEST(HellRaster, ScaleOutsideTheThreeTablesDrawsWithTheFirst) {
  DisplayStation m({.videomode = 1});
  m.program.settings.det_scale = 7;
  m.feed_columns({128});
  EXPECT_EQ(m.pc.pixel(1, 1), 95);
}

}  // namespace
}  // namespace torvak::test
