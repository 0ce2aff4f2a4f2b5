#include "display/station_screen.h"

#include "shell/program.h"

namespace torvak {

void setup_station_screen(Program& p) { (void)p; }

}  // namespace torvak
