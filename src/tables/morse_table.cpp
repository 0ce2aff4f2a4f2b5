// SPDX-License-Identifier: GPL-3.0-or-later
// The Morse table: elements from bit 0 up (0 dot, 1 dash) under an end-mark bit.
#include "tables/morse_table.h"

namespace torvak {

namespace {

struct Code {
  uint8_t code;
  uint8_t pattern;
};

constexpr Code kLetters[] = {
    {65, 6},   // A .-
    {66, 17},  // B -...
    {67, 21},  // C -.-.
    {68, 9},   // D -..
    {69, 2},   // E .
    {70, 20},  // F ..-.
    {71, 11},  // G --.
    {72, 16},  // H ....
    {73, 4},   // I ..
    {74, 30},  // J .---
    {75, 13},  // K -.-
    {76, 18},  // L .-..
    {77, 7},   // M --
    {78, 5},   // N -.
    {79, 15},  // O ---
    {80, 22},  // P .--.
    {81, 27},  // Q --.-
    {82, 10},  // R .-.
    {83, 8},   // S ...
    {84, 3},   // T -
    {85, 12},  // U ..-
    {86, 24},  // V ...-
    {87, 14},  // W .--
    {88, 25},  // X -..-
    {89, 29},  // Y -.--
    {90, 19},  // Z --..
};

// Figures, punctuation and the umlauts of code page 437.
constexpr Code kSigns[] = {
    {34, 82},   // double quote .-..-.
    {36, 200},  // $ ...-..-
    {39, 94},   // apostrophe .----.
    {40, 45},   // ( -.--.
    {41, 109},  // ) -.--.-
    {43, 42},   // + .-.-.
    {44, 115},  // , --..--
    {45, 97},   // - -....-
    {46, 106},  // . .-.-.-
    {47, 41},   // / -..-.
    {48, 63},   // 0 -----
    {49, 62},   // 1 .----
    {50, 60},   // 2 ..---
    {51, 56},   // 3 ...--
    {52, 48},   // 4 ....-
    {53, 32},   // 5 .....
    {54, 33},   // 6 -....
    {55, 35},   // 7 --...
    {56, 39},   // 8 ---..
    {57, 47},   // 9 ----.
    {58, 71},   // : ---...
    {59, 85},   // ; -.-.-.
    {60, 45},   // < -.--.
    {61, 49},   // = -...-
    {62, 104},  // > ...-.-
    {63, 76},   // ? ..--..
    {94, 13},   // ^ -.-
    {126, 34},  // ~ .-...
    {129, 28},  // u umlaut ..--
    {132, 26},  // a umlaut .-.-
    {148, 23},  // o umlaut ---.
};

}  // namespace

void build_morse_table(MorseTable& table) {
  for (auto& entry : table.entry) entry = 0;
  table.entry[32] = WORD_SPACE;  // space
  for (const Code& letter : kLetters) table.entry[letter.code] = letter.pattern;
  // Lower case sends as upper case.
  for (int code = 'a'; code <= 'z'; ++code) table.entry[code] = table.entry[code - 32];
  for (const Code& sign : kSigns) table.entry[sign.code] = sign.pattern;
}

}  // namespace torvak
