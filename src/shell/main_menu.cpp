#include "shell/main_menu.h"

#include "shell/program.h"

namespace torvak {

void run_program(Program&) {}
void main_menu(Program&) {}
void wait_seconds(Program&, float) {}

}  // namespace torvak
