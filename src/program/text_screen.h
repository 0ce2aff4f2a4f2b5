// Text screen and keyboard primitives that every screen uses (start menu, help pages,
// station screen, replay menu); rows and columns are 1-based.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

// KeyCode values used by more than one screen.
inline constexpr int16_t KEY_BACKSPACE = 8;
inline constexpr int16_t KEY_ENTER = 13;
inline constexpr int16_t KEY_ESC = 27;
inline constexpr int16_t KEY_ALT_1 = 248;  // Alt+1..Alt+0 pick a message file

void poll_key(Program& p);
void print_at(Program& p, int16_t row, int16_t col, const char* text);
void reset_text_screen(Program& p, int16_t rows);
void draw_box(Program& p, int16_t top_row, int16_t left_col, int16_t bottom_row, int16_t right_col);
void draw_hline_joined(Program& p, int16_t row, int16_t left_col, int16_t right_col);
void draw_vline_joined(Program& p, int16_t top_row, int16_t col, int16_t bottom_row);

}  // namespace torvak
