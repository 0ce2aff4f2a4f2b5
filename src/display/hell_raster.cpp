// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/hell_raster.h"

#include <cstdint>

#include "program/program.h"
#include "station/capture_replay.h"

namespace torvak {

namespace {

uint16_t u16(int value) { return static_cast<uint16_t>(value); }

// One sample's run of `width` pixels starting at x.
void draw_run(Pc& pc, uint8_t colour, uint16_t x, uint16_t y, uint16_t width) {
  for (uint16_t i = 0; i < width; ++i) pc.write_pixel(colour, u16(x + i), y);
}

// The width and limits that a new column width brings, placed from upper_x.
// width_change_limit follows the width: from a wider column the lower look-ahead
// reaches the next line earlier, and the change must land before it does.
void apply_width_change(Program& p) {
  Raster& r = p.raster;
  p.timing.column_width = static_cast<int16_t>(p.timing.column_width + r.pending_width_change);
  const uint16_t w = u16(p.timing.column_width);
  const uint16_t right = u16(p.layout.raster_right);
  r.upper_next_x = u16(r.upper_x + 5 * w);
  r.lower_x = u16(r.upper_x + w);
  r.lower_next_x = u16(r.lower_x + 5 * w);
  r.column_x_limit = u16(right - w - 1);
  r.width_change_limit = u16(right - 10 * w);
  r.pending_width_change = 0;
}

void end_column(Program& p) {
  Raster& r = p.raster;
  r.column_countdown = u16(p.timing.samples_per_column);

  // A widening also needs room for ten of the wider columns: placed anew closer to
  // the edge, both look-aheads would overshoot the new column limit and turn the
  // corner early, leaving the lower copy out of step with the upper one for good.
  const int wider = r.pending_width_change > 0 ? 10 * r.pending_width_change : 0;
  if (r.pending_width_change != 0 && r.upper_x + wider < r.width_change_limit) {
    apply_width_change(p);
  }
  const uint16_t w = u16(p.timing.column_width);

  r.upper_next_x = u16(r.upper_next_x + w);
  if (r.upper_next_x > r.column_x_limit) {
    r.upper_next_x = 1;
    if (r.raster_wrapped == 1) {
      r.raster_wrapped = 0;
      r.upper_next_base = 0;
    } else {
      r.upper_next_base = u16(r.upper_next_base + r.line_pitch);
    }
  }

  r.upper_x = u16(r.upper_x + w);
  if (r.upper_x > r.column_x_limit) {
    r.upper_x = r.upper_next_x;
    r.upper_next_x = u16(r.upper_x + 5 * w);
    r.upper_base = r.upper_next_base;
  }

  r.lower_next_x = u16(r.lower_next_x + w);
  if (r.lower_next_x > r.column_x_limit) {
    r.lower_next_x = 1;
    r.lower_next_base = u16(r.lower_next_base + r.line_pitch);
  }

  // Past the last usable line the lower look-ahead returns to the top line; the
  // upper one follows at the next column end.
  if (r.lower_next_base > r.lower_base_limit) {
    r.raster_wrapped = 1;
    r.lower_next_base = u16(p.timing.samples_per_column);
  }

  r.lower_x = u16(r.lower_x + w);
  if (r.lower_x > r.column_x_limit) {
    r.lower_x = r.lower_next_x;
    r.lower_next_x = u16(r.lower_x + 5 * w);
    r.lower_base = r.lower_next_base;
  }
}

// Both copies, the erase pixel ahead of each, and a look-ahead that spans two lines.
void draw_one(Program& p, uint8_t colour) {
  Pc& pc = p.pc;
  Raster& r = p.raster;
  const uint16_t w = u16(p.timing.column_width);
  const uint16_t yu = u16(r.upper_base + r.column_countdown);
  const uint16_t yl = u16(r.lower_base + r.column_countdown);
  for (uint16_t i = 0; i < w; ++i) {
    pc.write_pixel(colour, u16(r.upper_x + i), yu);
    pc.write_pixel(colour, u16(r.lower_x + i), yl);
  }
  pc.write_pixel(0, u16(r.upper_x + w), yu);
  pc.write_pixel(0, u16(r.lower_x + w), yl);
  if (r.upper_next_base != r.upper_base) {
    draw_run(pc, colour, r.upper_next_x, u16(r.upper_next_base + r.column_countdown), w);
  }
  if (r.lower_next_base != r.lower_base) {
    draw_run(pc, colour, r.lower_next_x, u16(r.lower_next_base + r.column_countdown), w);
  }
  r.column_countdown = u16(r.column_countdown - 1);
  if (r.column_countdown == 0) end_column(p);
}

// The sample as it is drawn and captured: the live value less ad_offset, 0..255.
int16_t live_level(int16_t sample, int16_t ad_offset) {
  const int level = sample - ad_offset;
  if (level < 0) return 0;
  if (level > 255) return 255;
  return static_cast<int16_t>(level);
}

}  // namespace

void init_raster_geometry(Program& p) {
  Timing& t = p.timing;
  Raster& r = p.raster;
  t.samples_per_column = static_cast<int16_t>(7 * t.ticks_per_symbol);
  t.column_width = static_cast<int16_t>(t.ticks_per_symbol / 3);
  if (t.column_width < 1) t.column_width = 1;
  if (p.settings.extra_res != 0) ++t.column_width;
  const uint16_t spc = u16(t.samples_per_column);
  const uint16_t w = u16(t.column_width);
  r.line_pitch = u16(p.settings.row_space + 2 * spc);
  r.upper_base = 0;
  r.lower_base = spc;
  r.upper_next_base = r.upper_base;
  r.lower_next_base = r.lower_base;
  r.upper_x = 1;
  r.upper_next_x = u16(r.upper_x + 5 * w);
  r.lower_x = u16(r.upper_x + w);
  r.lower_next_x = u16(r.lower_x + 5 * w);
  r.column_countdown = spc;
  r.pending_width_change = 0;
}

void set_raster_limits(Program& p) {
  Raster& r = p.raster;
  const int w = p.timing.column_width;
  r.width_change_limit = u16(p.layout.raster_right - 10 * w);
  r.lower_base_limit = u16(p.layout.raster_bottom - p.timing.samples_per_column);
  r.column_x_limit = u16(p.layout.raster_right - w - 1);
}

void draw_samples(Program& p) {
  // F8 only ever gives 0 to 2; any other scale draws with the first table.
  const uint16_t scale = u16(p.settings.det_scale);
  const int16_t* grey = p.grey.grey_table[scale < 3 ? scale : 0];
  SampleRing& ring = p.ring;
  for (;;) {
    int16_t level = 0;
    if (p.replay.replay_mode != 0) {
      if (!next_replay_sample(p, level)) return;
    } else {
      const int16_t sample = ring.sample_ring[ring.ring_read];
      if (sample == -1) return;
      level = live_level(sample, p.settings.ad_offset);
    }
    if (p.capture.capture_open == 1) capture_sample(p, level);
    draw_one(p, static_cast<uint8_t>(grey[level & 0xFF]));
    if (p.replay.replay_mode == 0)
      ring.ring_read = static_cast<int16_t>((ring.ring_read + 1) & 0xFF);
  }
}

}  // namespace torvak
