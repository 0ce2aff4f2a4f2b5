#include "station/station_loop.h"

#include "shell/program.h"

namespace torvak {

void run_station(Program& p) { (void)p; }

void leave_station(Program& p) { (void)p; }

}  // namespace torvak
