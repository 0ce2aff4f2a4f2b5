// SPDX-License-Identifier: GPL-3.0-or-later
// The Feld-Hell font, slot by slot.
#include "tables/glyph_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace torvak {
namespace {

struct ExpectedGlyph {
  int code;
  int columns;
  const char* digits;
};

// The whole font; every other slot is empty.
constexpr ExpectedGlyph kFont[] = {
    {0, 1, "0000000E"},
    {1, 2, "00000000000000E"},
    {32, 5, "00000000000000000000000000000000000E"},
    {33, 5, "13033300000000000000000000000000000E"},
    {34, 5, "00001300001300000000000001300001300E"},
    {35, 5, "00303000333330003030003333300030300E"},
    {36, 5, "03013200303030133333203030300132030E"},
    {37, 5, "03000300130030001300003013000300130E"},
    {38, 5, "01303200303030030303001303200332000E"},
    {39, 4, "0000000000003200003200000000E"},
    {40, 5, "00000000013200013032013000320000000E"},
    {41, 5, "00000001300032013032000132000000000E"},
    {42, 5, "03030300033300000300000333000303030E"},
    {43, 5, "00030000003000033333000030000003000E"},
    {44, 5, "01200001330000000000000000000000000E"},
    {45, 5, "00030000003000000300000030000003000E"},
    {46, 5, "03200000320000000000000000000000000E"},
    {47, 5, "03000000130000001300000013000000130E"},
    {48, 5, "01333200300030030003003000300133320E"},
    {49, 5, "00000000000300000012003333300000000E"},
    {50, 5, "03201200330030030303003013200300000E"},
    {51, 5, "30000003000030120303003033300132000E"},
    {52, 5, "00133320012000001200003333300012000E"},
    {53, 5, "03000000300000030133201212120033012E"},
    {54, 5, "01333300303012030120303012000133000E"},
    {55, 5, "13000300130030001303000013300000130E"},
    {56, 5, "03303301213212120301212132120330330E"},
    {57, 5, "00033203012030121203003000300133320E"},
    {58, 5, "03203200320320000000000000000000000E"},
    {59, 5, "01203201330320000000000000000000000E"},
    {60, 5, "00030000013200003030001201200300030E"},
    {61, 5, "00303000030300003030000303000030300E"},
    {62, 5, "03000300120120003030000132000003000E"},
    {63, 5, "00000300000030321303000013300000000E"},
    {64, 5, "01321200303030033203003000300133320E"},
    {65, 5, "03333200012130001203000121300333320E"},
    {66, 5, "03000300333330030303003030300130320E"},
    {67, 5, "01333200300030030003003000300120120E"},
    {68, 5, "03000300333330030003003000300133320E"},
    {69, 5, "03333300303030030303003000300300030E"},
    {70, 5, "03333300003030000303000000300000030E"},
    {71, 5, "03333300300030030003003030300333030E"},
    {72, 5, "03333300003000000300000030000333330E"},
    {73, 5, "00000000000000033333000000000000000E"},
    {74, 5, "03300000300000030000003000000333330E"},
    {75, 5, "03333300003000001300000303000320130E"},
    {76, 5, "03333300300000030000003000000300000E"},
    {77, 5, "03333300000120000030000001200333330E"},
    {78, 5, "03333300000320000320000320000333330E"},
    {79, 5, "03333300300030030003003000300333330E"},
    {80, 5, "03000300333330030303000030300001320E"},
    {81, 5, "03333300300030033003003333303300000E"},
    {82, 5, "03333300003030000303000330300321320E"},
    {83, 5, "03013200303030030303003030300132030E"},
    {84, 5, "00000300000030033333000000300000030E"},
    {85, 5, "01333300300000030000003000000133330E"},
    {86, 5, "03333300130000001300000013000000130E"},
    {87, 5, "01333300300000013300003000000133330E"},
    {88, 5, "03201300030300001320000303000320130E"},
    {89, 5, "00001300001300033300000013000000130E"},
    {90, 5, "03200300332030030303003013300300130E"},
    {91, 5, "00000000333330030003003000300000000E"},
    {92, 5, "00001300001300001300001300000300000E"},
    {93, 5, "00000000300030030003003333300000000E"},
    {94, 5, "00003000000120000003000001200000300E"},
    {95, 5, "03000000300000030000003000000300000E"},
    {123, 5, "00000000003000013332013000320000000E"},
    {124, 3, "000000013303320000000E"},
    {125, 5, "00000001300032013332000030000000000E"},
};

const ExpectedGlyph* expected(int code) {
  for (const ExpectedGlyph& glyph : kFont) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

class GlyphTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers in the slots must not survive the build.
    for (auto& slot : table.slot) std::memset(slot, '7', sizeof slot - 1);
    build_glyph_table(table);
  }
  GlyphTable table;
};

TEST_F(GlyphTableTest, EverySlotHoldsItsGlyphOrIsEmpty) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const ExpectedGlyph* glyph = expected(code);
    if (glyph == nullptr) {
      EXPECT_EQ(table.slot[code][0], 0);
      continue;
    }
    EXPECT_STREQ(table.slot[code], glyph->digits);
  }
}

TEST_F(GlyphTableTest, GlyphsAreWholeColumnsOfHalfDotDigits) {
  for (const ExpectedGlyph& glyph : kFont) {
    SCOPED_TRACE(glyph.code);
    const std::string digits = table.slot[glyph.code];
    ASSERT_FALSE(digits.empty());
    EXPECT_EQ(digits.back(), 'E');
    const std::string body = digits.substr(0, digits.size() - 1);
    EXPECT_EQ(body.find_first_not_of("0123"), std::string::npos);
    EXPECT_EQ(body.size(), 7u * static_cast<unsigned>(glyph.columns));
    EXPECT_LE(body.size(), 35u);
  }
  EXPECT_EQ(std::size(kFont), 69u);
  EXPECT_EQ(table.slot[0][0], '0');
  EXPECT_EQ(table.slot[1][14], 'E');
  EXPECT_EQ(table.slot[97][0], 0);  // a
  EXPECT_EQ(table.slot[132][0], 0);
}

// Drawn as the transmitter keys it: columns left to right, each column's first
// digit the lowest dot, value 2 the lower half-dot and 1 the upper one.
std::string picture(const char* digits, int columns) {
  std::string rows;
  for (int half = 13; half >= 0; --half) {
    for (int col = 0; col < columns; ++col) {
      const int digit = digits[col * 7 + half / 2] - '0';
      const bool keyed = (half % 2 == 0) ? (digit & 2) != 0 : (digit & 1) != 0;
      rows += keyed ? '#' : '.';
    }
    rows += '\n';
  }
  return rows;
}

TEST_F(GlyphTableTest, LetterLIsUpright) {
  EXPECT_EQ(picture(table.slot[76], 5),  // L
            ".....\n"
            ".....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#....\n"
            "#####\n"
            "#####\n"
            ".....\n"
            ".....\n");
}

}  // namespace
}  // namespace torvak
