// SPDX-License-Identifier: GPL-3.0-or-later
// The Morse table, every entry.
#include "tables/morse_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace torvak {
namespace {

struct ExpectedCode {
  int code;
  int pattern;
  const char* elements;  // sending order; "word space" for the space
};

constexpr ExpectedCode kCodes[] = {
    {32, 255, "word space"}, {34, 82, ".-..-."},  {36, 200, "...-..-"}, {39, 94, ".----."},
    {40, 45, "-.--."},       {41, 109, "-.--.-"}, {43, 42, ".-.-."},    {44, 115, "--..--"},
    {45, 97, "-....-"},      {46, 106, ".-.-.-"}, {47, 41, "-..-."},    {48, 63, "-----"},
    {49, 62, ".----"},       {50, 60, "..---"},   {51, 56, "...--"},    {52, 48, "....-"},
    {53, 32, "....."},       {54, 33, "-...."},   {55, 35, "--..."},    {56, 39, "---.."},
    {57, 47, "----."},       {58, 71, "---..."},  {59, 85, "-.-.-."},   {60, 45, "-.--."},
    {61, 49, "-...-"},       {62, 104, "...-.-"}, {63, 76, "..--.."},   {65, 6, ".-"},
    {66, 17, "-..."},        {67, 21, "-.-."},    {68, 9, "-.."},       {69, 2, "."},
    {70, 20, "..-."},        {71, 11, "--."},     {72, 16, "...."},     {73, 4, ".."},
    {74, 30, ".---"},        {75, 13, "-.-"},     {76, 18, ".-.."},     {77, 7, "--"},
    {78, 5, "-."},           {79, 15, "---"},     {80, 22, ".--."},     {81, 27, "--.-"},
    {82, 10, ".-."},         {83, 8, "..."},      {84, 3, "-"},         {85, 12, "..-"},
    {86, 24, "...-"},        {87, 14, ".--"},     {88, 25, "-..-"},     {89, 29, "-.--"},
    {90, 19, "--.."},        {94, 13, "-.-"},     {126, 34, ".-..."},   {129, 28, "..--"},
    {132, 26, ".-.-"},       {148, 23, "---."},
};

// Elements from bit 0 up under the end mark.
std::string elements_of(uint8_t pattern) {
  if (pattern == WORD_SPACE) return "word space";
  std::string elements;
  for (; pattern > 1; pattern >>= 1) elements += (pattern & 1) ? '-' : '.';
  return elements;
}

int expected_pattern(int code) {
  if (code >= 'a' && code <= 'z') code -= 32;
  for (const ExpectedCode& entry : kCodes) {
    if (entry.code == code) return entry.pattern;
  }
  return 0;
}

TEST(MorseTableTest, EveryEntry) {
  MorseTable table;
  std::memset(table.entry, 0x5A, sizeof table.entry);
  build_morse_table(table);
  for (int code = 0; code < 257; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(table.entry[code], expected_pattern(code));
  }
  for (const ExpectedCode& entry : kCodes) {
    SCOPED_TRACE(entry.code);
    EXPECT_EQ(elements_of(table.entry[entry.code]), entry.elements);
  }
}

TEST(MorseTableTest, SharedAndLongestPatterns) {
  MorseTable table;
  build_morse_table(table);
  EXPECT_EQ(table.entry[97], 6);                       // a
  EXPECT_EQ(table.entry[122], 19);                     // z
  EXPECT_EQ(table.entry[40], table.entry[60]);         // ( and <
  EXPECT_EQ(table.entry[75], table.entry[94]);         // K and ^
  EXPECT_EQ(elements_of(table.entry[58]), "---...");   // :
  EXPECT_EQ(elements_of(table.entry[36]), "...-..-");  // $, the only one of 7
  // Nothing for code 0, "!", "#", "@", "[" and the codes above 126 but the umlauts.
  for (int code : {0, 33, 35, 64, 91, 127, 128, 130, 255}) EXPECT_EQ(table.entry[code], 0);
}

}  // namespace
}  // namespace torvak
