// SPDX-License-Identifier: GPL-3.0-or-later
// The grey ramp in the DAC and the three sample-to-pixel tables.
#include "display/grey_palette.h"

#include <gtest/gtest.h>

#include "display_station.h"

namespace torvak::test {
namespace {

Rgb6 grey(int level) {
  const auto l = static_cast<uint8_t>(level);
  return {l, l, l};
}

void set_colours(Settings& s) {
  s.screen_red = 1, s.screen_green = 2, s.screen_blue = 3;
  s.text_red = 40, s.text_green = 50, s.text_blue = 60;
}

// Any inv_screen other than 0 (only an edited settings file gives one) inverts, as F7
// reads it.
TEST(GreyPalette, SixteenColourModeRampAndScreenColour) {
  for (int inverted : {0, 1, 2}) {
    SCOPED_TRACE(inverted);
    DisplayStation m;
    set_colours(m.program.settings);
    m.program.settings.inv_screen = static_cast<int16_t>(inverted);
    const Rgb6 entry7_before = m.pc.dac(7);
    load_grey_palette(m.program);
    EXPECT_EQ(m.pc.dac(48), (Rgb6{1, 2, 3}));
    for (int k = 0; k <= 14; ++k) {
      EXPECT_EQ(m.pc.dac(49 + k), grey(inverted ? 60 - 4 * k : 4 * k)) << k;
    }
    // Pixel value 7 is a ramp grey here; the text colour is not loaded.
    EXPECT_EQ(m.pc.dac(55), grey(inverted ? 36 : 24));
    EXPECT_EQ(m.pc.dac(7), entry7_before);
  }
}

TEST(GreyPalette, TwoHundredFiftySixColourRampTextAndScreenColour) {
  for (int videomode : {1, 2, 3}) {
    for (int inverted : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << videomode << " " << inverted);
      DisplayStation m({.videomode = videomode});
      set_colours(m.program.settings);
      m.program.settings.inv_screen = static_cast<int16_t>(inverted);
      const Rgb6 entry63 = m.pc.dac(63), entry128 = m.pc.dac(128);
      load_grey_palette(m.program);
      EXPECT_EQ(m.pc.dac(0), (Rgb6{1, 2, 3}));
      EXPECT_EQ(m.pc.dac(7), (Rgb6{40, 50, 60}));
      for (int k = 0; k <= 63; ++k) EXPECT_EQ(m.pc.dac(64 + k), grey(inverted ? 63 - k : k)) << k;
      EXPECT_EQ(m.pc.dac(63), entry63);  // the neighbours keep what the mode set left
      EXPECT_EQ(m.pc.dac(128), entry128);
    }
  }
}

// Each table's pixel value for a sample, as the curves and bases give it.
struct TableCase {
  int16_t videomode;
  int table;
  int sample;
  int pixel;
};

TEST(GreyTables, CasesOfEachCurve) {
  constexpr TableCase kCases[] = {
      {0, 0, 0, 1},   {0, 0, 18, 1},    {0, 0, 19, 2},    {0, 0, 128, 8},   {0, 0, 255, 15},
      {0, 1, 0, 1},   {0, 1, 6, 1},     {0, 1, 7, 2},     {0, 1, 255, 15},  {0, 2, 0, 1},
      {0, 2, 68, 1},  {0, 2, 69, 2},    {0, 2, 255, 15},  {1, 0, 0, 64},    {1, 0, 4, 64},
      {1, 0, 5, 65},  {1, 0, 85, 85},   {1, 0, 128, 95},  {1, 0, 255, 127}, {1, 1, 0, 64},
      {1, 1, 1, 65},  {1, 1, 128, 102}, {1, 1, 255, 127}, {1, 2, 0, 64},    {1, 2, 32, 64},
      {1, 2, 33, 65}, {1, 2, 128, 79},  {1, 2, 255, 127},
  };
  DisplayStation vga({.videomode = 0});
  DisplayStation svga({.videomode = 1});
  for (const TableCase& c : kCases) {
    const GreyTables& g = (c.videomode == 0 ? vga : svga).program.grey;
    EXPECT_EQ(g.grey_table[c.table][c.sample], c.pixel)
        << "mode " << c.videomode << " table " << c.table << " sample " << c.sample;
  }
}

// The straight and the square curve in exact integers: trunc(x^g * span + base) with
// x = i / 255 and base = whole + 1/10000.
int exact_entry(int table, int i, int span, int whole) {
  const int64_t i2 = table == 0 ? i : int64_t{i} * i;
  const int64_t denom = table == 0 ? 255 : 255 * 255;
  return whole + static_cast<int>((i2 * span * 10000 + denom) / (denom * 10000));
}

TEST(GreyTables, EveryEntryOfEveryTable) {
  for (int videomode : {0, 1, 2, 3}) {
    SCOPED_TRACE(videomode);
    DisplayStation m({.videomode = videomode});
    const bool vga = videomode == 0;
    const int span = vga ? 14 : 63, low = vga ? 1 : 64, high = vga ? 15 : 127;
    for (int t = 0; t < 3; ++t) {
      const int16_t* table = m.program.grey.grey_table[t];
      for (int i = 0; i < 256; ++i) {
        // Every sample draws in the ramp, never in the screen colour.
        ASSERT_GE(table[i], low) << t << " " << i;
        ASSERT_LE(table[i], high) << t << " " << i;
        if (i > 0) {
          ASSERT_GE(table[i], table[i - 1]) << t << " " << i;
        }
        if (t != 1) {
          ASSERT_EQ(table[i], exact_entry(t, i, span, low)) << t << " " << i;
        }
      }
      EXPECT_EQ(table[0], low);
      EXPECT_EQ(table[255], high);
    }
    // The weak curve raises, the strong one lowers the middle values.
    for (int i = 1; i < 255; ++i) {
      ASSERT_GE(m.program.grey.grey_table[1][i], m.program.grey.grey_table[0][i]) << i;
      ASSERT_LE(m.program.grey.grey_table[2][i], m.program.grey.grey_table[0][i]) << i;
    }
  }
}

// Inversion lives in the palette: what is drawn changes at once, pixel values stay.
// The curve only picks a table for the samples that follow.
TEST(GreyPalette, InversionChangesWhatIsDrawnTheCurveOnlyWhatFollows) {
  DisplayStation m({.videomode = 1});
  m.feed_columns({128});
  const uint8_t drawn = m.pc.pixel(1, 1);
  ASSERT_EQ(drawn, 95);
  EXPECT_EQ(m.pc.dac(drawn), grey(31));
  m.program.settings.inv_screen = 1;
  load_grey_palette(m.program);
  EXPECT_EQ(m.pc.pixel(1, 1), drawn);
  EXPECT_EQ(m.pc.dac(drawn), grey(32));

  m.program.settings.det_scale = 2;
  m.feed_columns({128});
  EXPECT_EQ(m.pc.pixel(1, 1), drawn);
  EXPECT_EQ(m.pc.pixel(2, 1), 79);
}

}  // namespace
}  // namespace torvak::test
