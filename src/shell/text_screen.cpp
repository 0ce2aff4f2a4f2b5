#include "shell/text_screen.h"

#include "shell/program.h"

namespace torvak {

void poll_key(Program& p) { p.shell.key_code = 0; }
void print_at(Program&, int16_t, int16_t, const char*) {}
void reset_text_screen(Program&, int16_t) {}
void draw_box(Program&, int16_t, int16_t, int16_t, int16_t) {}
void draw_hline_joined(Program&, int16_t, int16_t, int16_t) {}
void draw_vline_joined(Program&, int16_t, int16_t, int16_t) {}

}  // namespace torvak
