// SPDX-License-Identifier: GPL-3.0-or-later
// The Morse table: one pattern byte per character code.
#pragma once

#include <cstdint>

namespace torvak {

// Pattern byte: elements from bit 0 up (0 dot, 1 dash) under an end-mark 1 bit;
// 0 = no code; WORD_SPACE = a word space.
inline constexpr uint8_t WORD_SPACE = 255;

struct MorseTable {
  uint8_t entry[257] = {};  // [256] is never read
};

void build_morse_table(MorseTable& table);

}  // namespace torvak
