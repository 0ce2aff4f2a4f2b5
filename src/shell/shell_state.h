// SPDX-License-Identifier: GPL-3.0-or-later
// State of the program shell: colours of the text screens, the printer port, the
// shared scratch line and the key last read.
//
// Sharing map: written by the foreground. The tick handler reads lpt_base and
// lpt_status_port, which start-up sets once before any handler is installed; it touches
// nothing else here (line_buf and key_code are the foreground's scratch).
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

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
