#include "shell/settings.h"

#include "shell/program.h"

namespace torvak {

void load_settings(Program&) {}
void save_settings(Program&) {}

}  // namespace torvak
