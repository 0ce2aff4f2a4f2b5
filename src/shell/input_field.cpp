// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_field.h"

#include "program/program.h"
#include "program/text_screen.h"

namespace torvak {

namespace {

// Input stays between columns 3 and 78 and wraps to the row below or above.
constexpr int16_t kFirstCol = 3;
constexpr int16_t kLastCol = 78;

enum class Field { kNumber, kName };

// Whether the field takes the key; the name field upper-cases key_code itself
// first, so the caller sees the letter as stored.
bool accepts(Field field, KeyCode& key, int16_t length) {
  if (field == Field::kNumber) {
    return (key >= '0' && key <= '9') || key == '.' || ((key == '+' || key == '-') && length == 0);
  }
  if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - ('a' - 'A'));
  return key >= 32 && key <= 90;
}

// The number field writes through the console, the name field through the
// text-mode library in its colours.
void show(Program& p, Field field, int16_t row, int16_t col, const char* text) {
  if (field == Field::kNumber) {
    print_at(p, row, col, text);
  } else {
    p.pc.set_text_position(row, col);
    p.pc.output_text(text);
  }
}

int16_t input_field(Program& p, Field field, int16_t row, int16_t col, int16_t max_len, char* buf) {
  int16_t length = 0;
  buf[0] = 0;
  KeyCode& key = p.shell.key_code;
  do {
    if (col < kFirstCol) col = kFirstCol;
    if (col > kLastCol) col = kLastCol;
    p.pc.set_text_position(row, col);
    poll_key(p);
    if (key == kKeyEsc) {
      buf[0] = static_cast<char>(kKeyEsc);
      buf[1] = 0;
      return 1;
    }
    if (key == kKeyBackspace) {
      if (length > 0) {
        buf[--length] = 0;
        if (--col < kFirstCol) {
          col = kLastCol;
          --row;
        }
      }
      show(p, field, row, col, " ");
    }
    if (accepts(field, key, length)) {
      if (length < max_len) {
        const char echo[2] = {static_cast<char>(key), 0};
        buf[length++] = echo[0];
        buf[length] = 0;
        show(p, field, row, col, echo);
        ++col;
      }
      if (length == max_len) show(p, field, row, col, " ");
      if (col > kLastCol) {
        col = kFirstCol;
        ++row;
      }
    }
  } while (key != kKeyEnter);
  return length;
}

}  // namespace

int16_t input_number_field(Program& p, int16_t row, int16_t col, int16_t max_len, char* buf) {
  return input_field(p, Field::kNumber, row, col, max_len, buf);
}

int16_t input_name_field(Program& p, int16_t row, int16_t col, int16_t max_len, char* buf) {
  return input_field(p, Field::kName, row, col, max_len, buf);
}

}  // namespace torvak
