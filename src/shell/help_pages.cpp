#include "shell/help_pages.h"

#include "shell/program.h"

namespace torvak {

void show_help(Program&) {}

}  // namespace torvak
