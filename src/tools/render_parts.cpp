// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/render_parts.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "tools/capture_render.h"

namespace torvak {

namespace {

constexpr uint64_t kLinesPerPartMin = 4;

// The raster one pitch lower: the state the same sample of the next line finds.
Raster moved_down(Raster r, int pitch) {
  const auto down = [pitch](uint16_t& base) { base = static_cast<uint16_t>(base + pitch); };
  down(r.upper_base);
  down(r.lower_base);
  down(r.upper_next_base);
  down(r.lower_next_base);
  return r;
}

// Every field counts, none is padding.
static_assert(std::has_unique_object_representations_v<Raster>);
bool same(const Raster& a, const Raster& b) { return std::memcmp(&a, &b, sizeof(Raster)) == 0; }

// Screen rows for the raster to run `lines` lines down without returning to the top.
int rows_for_lines(uint64_t lines, RasterRows rows) {
  return static_cast<int>(lines * static_cast<uint64_t>(rows.line_pitch)) +
         2 * rows.samples_per_column + 2;
}

}  // namespace

RasterLines follow_raster_lines(const RenderSettings& settings, RasterRows rows) {
  const int height = rows_for_lines(4, rows);
  if (height > kRenderMaxHeight) return {};
  RenderScreen screen(settings, height);
  const Raster& raster = screen.program().raster;
  // A line has at most one column a pixel, of samples_per_column samples each.
  const uint64_t most = 3 * static_cast<uint64_t>(screen.pc().screen_width()) *
                        static_cast<uint64_t>(rows.samples_per_column);
  // states[k]: the raster as sample k finds it.
  std::vector<Raster> states{raster};
  uint64_t first_ahead = 0;  // the first sample drawn in line 1 too (a look-ahead)
  uint64_t line1 = 0;
  uint64_t line2 = 0;
  while (line2 == 0 && states.size() < most) {
    screen.draw_level(0);
    states.push_back(raster);
    const uint64_t k = states.size() - 1;
    const Raster& r = states.back();
    if (first_ahead == 0 &&
        (r.upper_next_base != r.upper_base || r.lower_next_base != r.lower_base))
      first_ahead = k;
    if (line1 == 0 && r.upper_base != states[0].upper_base) line1 = k;
    if (line1 != 0 && line2 == 0 && r.upper_base != states[line1].upper_base) line2 = k;
  }
  if (line2 == 0 || first_ahead == 0 || first_ahead > line1 ||
      states[line1].upper_base != states[0].upper_base + rows.line_pitch)
    return {};
  // From the first look-ahead on, the course repeats a line lower; before it, every
  // sample draws in line 0 alone.
  const uint64_t period = line2 - line1;
  if (!same(moved_down(states[first_ahead], rows.line_pitch), states[first_ahead + period]))
    return {};
  return RasterLines{line1, period};
}

namespace {

// The reception's lines: line 0 from sample 0, line L from lines.first + (L - 1) x period.
struct LineCourse {
  RasterLines lines;
  RasterRows rows;
  uint64_t samples;
  uint64_t count;  // lines the samples reach into
  int height;      // rows of the whole picture

  uint64_t start(uint64_t line) const {
    return line == 0 ? 0 : lines.first + (line - 1) * lines.period;
  }
  int row(uint64_t line) const { return static_cast<int>(line) * rows.line_pitch; }

  // Lines [from_line, to_line) in `parts` parts of whole lines.
  void split(uint64_t from_line, uint64_t to_line, uint64_t parts,
             std::vector<RenderPart>& out) const {
    for (uint64_t j = 0; j < parts; ++j) {
      const uint64_t from = from_line + j * (to_line - from_line) / parts;
      const uint64_t to = from_line + (j + 1) * (to_line - from_line) / parts;
      const bool last = to == count;
      RenderPart part;
      // Fed from one first line before its own, drawn as the screen's line 0.
      part.feed_begin = from == 0 ? 0 : start(from) - lines.first;
      part.feed_end = last ? samples : start(to);
      part.row_offset = from == 0 ? 0 : row(from - 1);
      part.first_row = from == 0 ? 0 : row(from) + 1;
      part.end_row = last ? height : row(to) + 1;
      // Room below for the look-ahead into the next line.
      part.height =
          (last ? height : std::min(height, rows_for_lines(to + 2, rows))) - part.row_offset;
      out.push_back(part);
    }
  }
};

uint64_t lines_reached(const RasterLines& lines, uint64_t samples) {
  return 1 + (samples - lines.first + lines.period - 1) / lines.period;
}

}  // namespace

std::vector<RenderPart> plan_render_parts(const RasterLines& lines, RasterRows rows,
                                          uint64_t samples, int height, int most) {
  const RenderPart whole{0, samples, height, 0, 0, height};
  if (most <= 1 || lines.period == 0 || samples <= lines.first) return {whole};
  const LineCourse course{lines, rows, samples, lines_reached(lines, samples), height};
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(most), course.count / kLinesPerPartMin);
  if (count <= 1) return {whole};
  std::vector<RenderPart> parts;
  course.split(0, course.count, count, parts);
  return parts;
}

std::vector<std::vector<RenderPart>> plan_render_pages(const RasterLines& lines, RasterRows rows,
                                                       uint64_t samples, int page_rows, int most) {
  const uint64_t count = lines_reached(lines, samples);
  const LineCourse course{lines, rows, samples, count, rows_for_lines(count + 1, rows)};
  // A page's parts draw on screens one line above it and two below it taller.
  const int spare = rows_for_lines(3, rows);
  const auto per_page = static_cast<uint64_t>(
      std::max(1, (std::min(page_rows, kRenderMaxHeight) - spare) / rows.line_pitch));
  std::vector<std::vector<RenderPart>> pages;
  for (uint64_t from = 0; from < count; from += per_page) {
    const uint64_t to = std::min(count, from + per_page);
    const uint64_t parts = std::clamp<uint64_t>((to - from) / kLinesPerPartMin, 1,
                                                static_cast<uint64_t>(std::max(1, most)));
    course.split(from, to, parts, pages.emplace_back());
  }
  return pages;
}

}  // namespace torvak
