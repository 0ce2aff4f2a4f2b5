// The station screen: graphics mode, layout of the status area and its frame.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

void setup_station_screen(Program& p);
// The videomode setting as the screen uses it: 0 to 3, with any other value as 0.
int16_t station_video_mode(const Program& p);

}  // namespace torvak
