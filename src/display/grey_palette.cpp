#include "display/grey_palette.h"

#include "shell/program.h"

namespace torvak {

void load_grey_palette(Program& p) { (void)p; }
void build_grey_tables(Program& p) { (void)p; }

}  // namespace torvak
