#include "display/hell_raster.h"

#include "shell/program.h"

namespace torvak {

void init_raster_geometry(Program& p) { (void)p; }
void set_raster_limits(Program& p) { (void)p; }
void draw_samples(Program& p) { (void)p; }

}  // namespace torvak
