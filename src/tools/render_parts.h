// SPDX-License-Identifier: GPL-3.0-or-later
// A render shared out in parts that several threads draw at once, each part a run of
// whole raster lines on a RenderScreen of its own.
//
// In a render the raster's course depends on the sample count alone, and after the
// first line it repeats line after line, one line pitch lower each time. A part is fed
// from one first line's worth of samples before its own lines, so that its screen's
// second line starts where the continuous run's line does, five-column repeat and all:
// from there it draws what the continuous run draws, shifted up. Line L of the raster
// owns the picture rows from L * pitch + 1 to (L + 1) * pitch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/render_screen.h"

namespace torvak {

struct RenderPart {
  uint64_t feed_begin = 0;  // output samples drawn on its screen: [feed_begin, feed_end)
  uint64_t feed_end = 0;
  int height = 0;      // of its screen
  int row_offset = 0;  // the picture row of its screen's row 0
  int first_row = 0;   // the picture rows it finishes: [first_row, end_row)
  int end_row = 0;
};

// How the raster's lines follow one another, in samples.
struct RasterLines {
  uint64_t first = 0;   // line 0's, until the upper copy moves down
  uint64_t period = 0;  // each later line's; 0 when the lines do not repeat
};

// The raster's line pitch and column height in rows, as the settings give them.
struct RasterRows {
  int line_pitch = 0;
  int samples_per_column = 0;
};

// Follows the station's raster sample by sample over its first lines, on a screen of its
// own, and checks that the second line's course is the first's shifted one pitch down.
RasterLines follow_raster_lines(const RenderSettings& settings, RasterRows rows);

// The parts for `samples` samples on a picture `height` rows tall: at most `most`, of at
// least four lines each; one for the whole run when the lines are too few or do not repeat.
std::vector<RenderPart> plan_render_parts(const RasterLines& lines, RasterRows rows,
                                          uint64_t samples, int height, int most);

// The same picture cut into pages of whole lines, each at most `page_rows` tall (as its
// parts' screens are), for lines that repeat and more samples than the first line holds:
// the parts of each page, at most `most` a page. Row numbers are the whole picture's,
// whose height is that of its lines to the last the samples reach into, and one more.
std::vector<std::vector<RenderPart>> plan_render_pages(const RasterLines& lines, RasterRows rows,
                                                       uint64_t samples, int page_rows, int most);

}  // namespace torvak
