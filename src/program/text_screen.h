// SPDX-License-Identifier: GPL-3.0-or-later
// Text screen and keyboard primitives that every screen uses (start menu, help pages,
// station screen, replay menu); rows and columns are 1-based.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace torvak {

struct Program;

void poll_key(Program& p);
void print_at(Program& p, int16_t row, int16_t col, const char* text);
void reset_text_screen(Program& p, int16_t rows);
void draw_box(Program& p, int16_t top_row, int16_t left_col, int16_t bottom_row, int16_t right_col);
void draw_hline_joined(Program& p, int16_t row, int16_t left_col, int16_t right_col);
void draw_vline_joined(Program& p, int16_t top_row, int16_t col, int16_t bottom_row);

}  // namespace torvak
