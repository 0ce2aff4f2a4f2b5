// The station screen: graphics mode, layout of the status area and its frame.
#pragma once

namespace torvak {

struct Program;

void setup_station_screen(Program& p);

}  // namespace torvak
