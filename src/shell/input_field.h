// SPDX-License-Identifier: GPL-3.0-or-later
// One-line input fields: numeric (start menu) and file name (replay menu).
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

// `buf` holds at least max_len + 1 characters (and at least 2). Returns the length.
int16_t input_number_field(Program& p, int16_t row, int16_t col, int16_t max_len, char* buf);
int16_t input_name_field(Program& p, int16_t row, int16_t col, int16_t max_len, char* buf);

}  // namespace torvak
