// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/text_screen.h"

#include "program/program.h"

namespace torvak {

namespace {

// Code page 437 double-line box pieces.
constexpr char kCornerTopLeft = static_cast<char>(201);
constexpr char kCornerTopRight = static_cast<char>(187);
constexpr char kCornerBottomLeft = static_cast<char>(200);
constexpr char kCornerBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);
constexpr char kTeeRight = static_cast<char>(204);
constexpr char kTeeLeft = static_cast<char>(185);
constexpr char kTeeDown = static_cast<char>(203);
constexpr char kTeeUp = static_cast<char>(202);

void put_char(Program& p, int row, int col, char c) {
  const char text[2] = {c, 0};
  print_at(p, static_cast<int16_t>(row), static_cast<int16_t>(col), text);
}

}  // namespace

void poll_key(Program& p) {
  p.shell.key_code = kNoKey;
  if (!p.pc.key_waiting()) return;
  const uint8_t first = p.pc.read_key();
  p.shell.key_code = first != 0 ? first : extended_key(p.pc.read_key());
}

void print_at(Program& p, int16_t row, int16_t col, const char* text) {
  p.pc.set_cursor_position(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
  p.pc.console_write(text);
}

void reset_text_screen(Program& p, int16_t rows) {
  p.pc.set_video_mode(0x03);
  p.pc.set_text_rows(rows);
  p.pc.display_cursor(true);
  p.pc.set_cursor_shape(0x0607);
  p.pc.set_background_colour(p.shell.text_screen_background);
  p.pc.set_text_colour(p.shell.text_screen_colour);
  p.pc.clear_screen();
}

void draw_box(Program& p, int16_t top_row, int16_t left_col, int16_t bottom_row,
              int16_t right_col) {
  put_char(p, top_row, left_col, kCornerTopLeft);
  put_char(p, top_row, right_col, kCornerTopRight);
  put_char(p, bottom_row, left_col, kCornerBottomLeft);
  put_char(p, bottom_row, right_col, kCornerBottomRight);
  for (int col = left_col + 1; col < right_col; ++col) put_char(p, top_row, col, kHorizontal);
  for (int col = left_col + 1; col < right_col; ++col) put_char(p, bottom_row, col, kHorizontal);
  for (int row = top_row + 1; row < bottom_row; ++row) put_char(p, row, left_col, kVertical);
  for (int row = top_row + 1; row < bottom_row; ++row) put_char(p, row, right_col, kVertical);
}

void draw_hline_joined(Program& p, int16_t row, int16_t left_col, int16_t right_col) {
  put_char(p, row, left_col, kTeeRight);
  put_char(p, row, right_col, kTeeLeft);
  for (int col = left_col + 1; col < right_col; ++col) put_char(p, row, col, kHorizontal);
}

void draw_vline_joined(Program& p, int16_t top_row, int16_t col, int16_t bottom_row) {
  put_char(p, top_row, col, kTeeDown);
  put_char(p, bottom_row, col, kTeeUp);
  for (int row = top_row + 1; row < bottom_row; ++row) put_char(p, row, col, kVertical);
}

}  // namespace torvak
