// SPDX-License-Identifier: GPL-3.0-or-later
// The station screen: graphics mode, layout of the status area and its frame.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

void setup_station_screen(Program& p);
// The parts of it that a picture of a capture shares: the layout of the videomode, and
// its graphics mode with the grey palette (no frame, no status text).
void set_station_layout(Program& p);
void set_station_mode(Program& p);
// The videomode setting as the screen uses it: 0 to 3, with any other value as 0.
int16_t station_video_mode(const Program& p);

}  // namespace torvak
