// SPDX-License-Identifier: GPL-3.0-or-later
// A station prepared for drawing as a station run prepares it, with the samples fed
// through the sample ring the way the tick handler fills it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim_machine.h"

namespace torvak::test {

struct DisplayOptions {
  int videomode = 0;
  int resolution = 2;
  int extra_res = 0;
  int row_space = 1;
};

struct DisplayStation : SimMachine {
  explicit DisplayStation(DisplayOptions options = {});

  // Pushes the samples into the ring and drains it, at most 255 at a time.
  void feed(const std::vector<int16_t>& samples);
  // One Hell column per level (0..255, ad_offset added), as live samples.
  void feed_columns(const std::vector<int>& levels);
  // The smallest sample level that the table of det_scale maps to `pixel`; -1 if none.
  int level_for_pixel(uint8_t pixel) const;

  int samples_per_column() const { return program.timing.samples_per_column; }
};

}  // namespace torvak::test
