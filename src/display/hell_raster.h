// SPDX-License-Identifier: GPL-3.0-or-later
// The two-copy Hell raster.
#pragma once

namespace torvak {

struct Program;

// Start of a station run: samples_per_column, column_width and the drawing
// positions (after the tick timing is derived).
void init_raster_geometry(Program& p);
// After the screen set-up: width_change_limit, lower_base_limit, column_x_limit.
void set_raster_limits(Program& p);
// Draws every sample its source has ready (the ring live, the replay file in replay).
void draw_samples(Program& p);

}  // namespace torvak
