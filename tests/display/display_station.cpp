// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_station.h"

#include <algorithm>

#include "display/grey_palette.h"
#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"

namespace torvak::test {

DisplayStation::DisplayStation(DisplayOptions options) {
  Settings& s = program.settings;
  s.videomode = static_cast<int16_t>(options.videomode);
  s.resolution = static_cast<int16_t>(options.resolution);
  s.extra_res = static_cast<int16_t>(options.extra_res);
  s.row_space = static_cast<int16_t>(options.row_space);
  derive_tick_timing(program);
  init_raster_geometry(program);
  setup_station_screen(program);
  build_grey_tables(program);
  set_raster_limits(program);
}

void DisplayStation::feed(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size();) {
    const size_t end = std::min(samples.size(), i + 255);
    for (; i < end; ++i) ring_push(program, samples[i]);
    draw_samples(program);
  }
}

void DisplayStation::feed_columns(const std::vector<int>& levels) {
  std::vector<int16_t> samples;
  samples.reserve(levels.size() * static_cast<size_t>(samples_per_column()));
  for (int level : levels) {
    samples.insert(samples.end(), static_cast<size_t>(samples_per_column()),
                   static_cast<int16_t>(level + program.settings.ad_offset));
  }
  feed(samples);
}

int DisplayStation::level_for_pixel(uint8_t pixel) const {
  const int16_t* table = program.grey.grey_table[program.settings.det_scale];
  for (int level = 0; level < 256; ++level) {
    if (table[level] == pixel) return level;
  }
  return -1;
}

}  // namespace torvak::test
