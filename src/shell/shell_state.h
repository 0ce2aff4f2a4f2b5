// State of the program shell: colours of the text screens, the printer port, the
// shared scratch line and the key last read.
#pragma once

#include <cstdint>

#include "program/key_codes.h"

namespace torvak {

struct Shell {
  int16_t text_screen_colour = 7;
  int16_t text_screen_background = 9;
  uint16_t lpt_base = 0;
  uint16_t lpt_status_port = 0;
  char line_buf[256] = {};
  char blank_line[70] = {};
  int16_t menu_choice = 0;
  char choice_text[2] = {};
  KeyCode key_code = kNoKey;
};

}  // namespace torvak
