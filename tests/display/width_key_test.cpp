// SPDX-License-Identifier: GPL-3.0-or-later
// F9 in a station run: the width change waits for the raster, and a second F9 while
// it waits does nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_machine.h"
#include "station/station_loop.h"
#include "tables/glyph_table.h"
#include "tables/morse_table.h"

namespace torvak::test {
namespace {

constexpr uint8_t kF9Scan = 0x43;

struct Seen {
  uint16_t upper_x = 0;
  int16_t pending = 0, extra_res = 0, width = 0;
};

TEST(WidthKey, SecondF9WhileAChangeWaitsIsIgnored) {
  SimMachine m;
  Program& p = m.program;
  p.shell.lpt_base = 0x378;
  p.shell.lpt_status_port = 0x379;
  std::memset(p.shell.blank_line, ' ', 69);
  build_glyph_table(p.glyphs);
  build_morse_table(p.morse);
  p.settings.detector = Detector::kOnOff;

  // One column is 28 ticks of 2.04 ms: the upper copy passes x = 629 after about 35.9 s
  // and reaches the next line after about 36.4 s.
  Seen first, waiting, applied;
  const auto look = [&p](Seen& seen) {
    return [&p, &seen] {
      seen = {p.raster.upper_x, p.raster.pending_width_change, p.settings.extra_res,
              p.timing.column_width};
    };
  };
  m.key_at(36.0, 0, kF9Scan);
  m.at(36.05, look(first));
  m.key_at(36.1, 0, kF9Scan);
  m.at(36.2, look(waiting));
  m.at(37.0, look(applied));
  m.key_at(37.1, 27, 0x01);
  run_station(p);

  EXPECT_GE(first.upper_x, p.raster.width_change_limit);
  EXPECT_EQ(first.pending, 1);
  EXPECT_EQ(waiting.pending, 1);
  EXPECT_EQ(waiting.extra_res, 1);
  EXPECT_EQ(waiting.width, 1);
  EXPECT_EQ(applied.pending, 0);
  EXPECT_EQ(applied.extra_res, 1);
  EXPECT_EQ(applied.width, 2);
  EXPECT_LT(applied.upper_x, 100);  // on the next line
}

}  // namespace
}  // namespace torvak::test
