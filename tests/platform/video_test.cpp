// SPDX-License-Identifier: GPL-3.0-or-later
// Video: mode sets, palette registers and DAC, pixels, text cells, console teletype,
// the text library, graphics text cells, the font, the RGB snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_font.h"
#include "support/sim_machine.h"

namespace torvak::test {
namespace {

uint32_t at(const std::vector<uint32_t>& rgb, int width, int x, int y) {
  return rgb[static_cast<size_t>(y * width + x)];
}

TEST(Dac, SixBitLevelsShowAsEightBitsForAllSixtyFourLevels) {
  SimMachine m;
  m.pc.vesa_set_mode(0x101);
  m.pc.write_pixel(1, 0, 0);
  std::vector<uint32_t> rgb;
  for (uint8_t v = 0; v < 64; ++v) {
    m.pc.set_dac_register(1, v, static_cast<uint8_t>(63 - v), v);
    m.pc.snapshot_rgb(rgb);
    const uint32_t up = static_cast<uint32_t>(v * 255 / 63);
    const uint32_t down = static_cast<uint32_t>((63 - v) * 255 / 63);
    EXPECT_EQ(rgb[0], up << 16 | down << 8 | up) << int{v};
  }
  EXPECT_EQ(m.pc.dac(1), (Rgb6{63, 0, 63}));
  m.pc.set_dac_register(2, 0x7F, 0xC1, 0x40);  // the DAC keeps six bits
  EXPECT_EQ(m.pc.dac(2), (Rgb6{63, 1, 0}));
}

TEST(Dac, Mode12hMapsEachPixelValueThroughItsPaletteRegister) {
  SimMachine m;
  m.pc.set_video_mode(0x12);
  const uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int r = 0; r < 16; ++r) EXPECT_EQ(m.pc.palette_register(r), standard[r]) << r;
  EXPECT_EQ(m.pc.dac(20), (Rgb6{42, 21, 0}));  // brown
  EXPECT_EQ(m.pc.dac(63), (Rgb6{63, 63, 63}));
  for (uint8_t p = 0; p < 16; ++p) {
    m.pc.set_palette_register(p, static_cast<uint8_t>(48 + p));
    m.pc.set_dac_register(static_cast<uint16_t>(48 + p), static_cast<uint8_t>(p * 4), 0, 63);
    m.pc.write_pixel(p, p, 0);
  }
  std::vector<uint32_t> rgb;
  m.pc.snapshot_rgb(rgb);
  for (int p = 0; p < 16; ++p) {
    EXPECT_EQ(at(rgb, 640, p, 0), static_cast<uint32_t>(p * 4 * 255 / 63) << 16 | 0xFF) << p;
  }
}

TEST(Dac, VesaModeSetLoadsTheStandardVgaPalette) {
  SimMachine m;
  m.pc.vesa_set_mode(0x103);
  EXPECT_EQ(m.pc.dac(6), (Rgb6{42, 21, 0}));
  EXPECT_EQ(m.pc.dac(15), (Rgb6{63, 63, 63}));
  EXPECT_EQ(m.pc.dac(16), (Rgb6{0, 0, 0}));
  EXPECT_EQ(m.pc.dac(31), (Rgb6{63, 63, 63}));
  EXPECT_EQ(m.pc.dac(32), (Rgb6{0, 0, 63}));
  EXPECT_EQ(m.pc.dac(40), (Rgb6{63, 0, 0}));
  EXPECT_EQ(m.pc.dac(104), (Rgb6{0, 0, 28}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(m.pc.dac(i), (Rgb6{})) << i;
}

TEST(Video, ModeSizesAndCellGrids) {
  SimMachine m;
  struct Case {
    uint16_t mode;
    int width, height, cols, rows;
  } cases[] = {{0x03, 640, 400, 80, 25},
               {0x12, 640, 480, 80, 30},
               {0x101, 640, 480, 80, 30},
               {0x103, 800, 600, 100, 38},
               {0x105, 1024, 768, 128, 48}};
  for (const Case& c : cases) {
    if (c.mode <= 0xFF) {
      m.pc.set_video_mode(static_cast<uint8_t>(c.mode));
    } else {
      m.pc.vesa_set_mode(c.mode);
    }
    EXPECT_EQ(m.pc.video_mode(), c.mode);
    EXPECT_EQ(m.pc.graphics_mode(), c.mode != 0x03);
    EXPECT_EQ(m.pc.screen_width(), c.width) << c.mode;
    EXPECT_EQ(m.pc.screen_height(), c.height) << c.mode;
    EXPECT_EQ(m.pc.char_cols(), c.cols) << c.mode;
    EXPECT_EQ(m.pc.char_rows(), c.rows) << c.mode;
  }
  m.pc.vesa_set_mode(0x107);  // not offered: the mode stays
  EXPECT_EQ(m.pc.video_mode(), 0x105);
}

TEST(Video, PixelWritesOutsideTheModeAreIgnoredAndAModeSetClears) {
  SimMachine m;
  m.pc.write_pixel(5, 0, 0);  // text mode: no pixels
  m.pc.vesa_set_mode(0x103);
  m.pc.write_pixel(200, 799, 599);
  m.pc.write_pixel(9, 800, 0);
  m.pc.write_pixel(9, 0, 600);
  EXPECT_EQ(m.pc.pixel(799, 599), 200);
  EXPECT_EQ(m.pc.pixel(800, 0), 0);
  EXPECT_EQ(m.pc.pixels_outside_mode(), 3u);  // each ignored write is counted
  m.pc.vesa_set_mode(0x103);
  EXPECT_EQ(m.pc.pixel(799, 599), 0);
  m.pc.set_video_mode(0x12);
  m.pc.write_pixel(0x1F, 3, 3);  // four planes
  EXPECT_EQ(m.pc.pixel(3, 3), 0x0F);
  m.pc.write_pixel(0x85, 3, 3);  // bit 7: XOR
  EXPECT_EQ(m.pc.pixel(3, 3), 0x0A);
}

TEST(Console, TeletypeKeepsAttributesWrapsAndScrollsOnlyPastTheLastCell) {
  SimMachine m;
  m.pc.set_video_mode(0x03);
  m.pc.set_background_colour(1);
  m.pc.set_text_colour(7);
  m.pc.clear_screen();
  m.pc.set_cursor_position(0, 78);
  m.pc.console_write("abc");
  EXPECT_EQ(m.pc.text_cell(0, 78).ch, 'a');
  EXPECT_EQ(m.pc.text_cell(0, 79).ch, 'b');
  EXPECT_EQ(m.pc.text_cell(1, 0).ch, 'c');
  EXPECT_EQ(m.pc.text_cell(1, 0).attr, 0x17);
  m.pc.set_cursor_position(23, 79);  // bottom-right of row 24: no scroll
  m.pc.console_write("x");
  EXPECT_EQ(m.pc.char_at(23, 79), 'x');
  EXPECT_EQ(m.pc.char_at(0, 78), 'a');
  EXPECT_EQ(m.pc.cursor_row(), 24);
  EXPECT_EQ(m.pc.cursor_col(), 0);
  m.pc.set_cursor_position(24, 79);  // the last cell: everything moves up one row
  m.pc.console_write("y");
  EXPECT_EQ(m.row_text(0).substr(0, 2), "c ");  // "ab" went off the top
  EXPECT_EQ(m.pc.char_at(22, 79), 'x');
  EXPECT_EQ(m.pc.char_at(23, 79), 'y');
  EXPECT_EQ(m.row_text(24), std::string(80, ' '));
  EXPECT_EQ(m.pc.text_cell(24, 0).attr, 0x17);
  EXPECT_EQ(m.pc.cursor_row(), 24);
}

TEST(Console, LineEndsAndLiteralPercent) {
  SimMachine m;
  m.pc.set_cursor_position(3, 10);
  m.pc.console_write("50%d\nok\rO");
  EXPECT_EQ(m.row_text(3).substr(10, 4), "50%d");
  EXPECT_EQ(m.row_text(4).substr(0, 2), "Ok");
}

TEST(TextLibrary, OutputUsesTheLibraryColoursAndPosition) {
  SimMachine m;
  m.pc.set_video_mode(0x03);
  m.pc.set_text_rows(25);
  m.pc.set_background_colour(9);  // text mode has backgrounds 0-7: 9 shows as 1
  m.pc.set_text_colour(14);
  m.pc.clear_screen();
  EXPECT_EQ(m.pc.text_cell(24, 79).attr, 0x1E);
  EXPECT_EQ(m.pc.cursor_row(), 0);
  m.pc.set_text_position(12, 79);
  m.pc.set_text_colour(15);
  m.pc.output_text("AB");
  EXPECT_EQ(m.pc.text_cell(11, 78).ch, 'A');
  EXPECT_EQ(m.pc.text_cell(11, 78).attr, 0x1F);
  EXPECT_EQ(m.pc.text_cell(11, 79).ch, 'B');
  EXPECT_EQ(m.pc.cursor_row(), 12);
  EXPECT_EQ(m.pc.cursor_col(), 0);
  m.pc.set_text_position(30, 1);  // outside the screen: ignored
  EXPECT_EQ(m.pc.cursor_row(), 12);
}

TEST(TextLibrary, CursorDisplayAndShape) {
  SimMachine m;
  m.pc.display_cursor(true);
  m.pc.set_cursor_shape(0x0607);
  EXPECT_TRUE(m.pc.cursor_visible());
  m.pc.set_cursor_shape(0x2000);
  EXPECT_FALSE(m.pc.cursor_visible());
  m.pc.set_cursor_shape(0x0607);
  m.pc.display_cursor(false);
  EXPECT_FALSE(m.pc.cursor_visible());
  m.pc.display_cursor(true);
  m.pc.set_video_mode(0x12);
  EXPECT_FALSE(m.pc.cursor_visible());
}

TEST(GraphicsText, EachCharacterIsDrawnInSevenOnZeroAndRemembered) {
  SimMachine m;
  BiosFont font;
  font.load(PcConfig{}.font_path);
  m.pc.set_video_mode(0x12);
  for (int x = 0; x < 640; ++x) m.pc.write_pixel(3, static_cast<uint16_t>(x), 40);
  m.pc.set_cursor_position(2, 5);
  m.pc.console_write("A");
  EXPECT_EQ(m.pc.char_at(2, 5), 'A');
  EXPECT_EQ(m.pc.char_at(2, 6), ' ');
  EXPECT_EQ(m.pc.cursor_col(), 6);
  int lit = 0;
  for (int r = 0; r < 16; ++r) {
    for (int b = 0; b < 8; ++b) {
      const bool on = (font.glyph('A')[r] & (0x80 >> b)) != 0;
      EXPECT_EQ(m.pc.pixel(40 + b, 32 + r), on ? 7 : 0) << r << "," << b;
      lit += on;
    }
  }
  EXPECT_GT(lit, 10);                // the console font was found
  EXPECT_EQ(m.pc.pixel(39, 40), 3);  // outside the cell untouched
  EXPECT_EQ(m.pc.pixel(48, 40), 3);
}

TEST(GraphicsText, The800x600CutRowIsDrawnAsFarAsItIsVisible) {
  SimMachine m;
  m.pc.vesa_set_mode(0x103);
  m.pc.set_cursor_position(37, 0);
  m.pc.console_write("\xDB\xDB");  // full blocks
  EXPECT_EQ(m.pc.char_at(37, 1), 0xDB);
  EXPECT_EQ(m.pc.pixel(3, 599), 7);
  EXPECT_EQ(m.pc.cursor_col(), 2);
}

TEST(GraphicsText, ScrollingMovesPixelsAndCharactersUpOneRow) {
  SimMachine m;
  m.pc.set_video_mode(0x12);
  m.pc.set_cursor_position(29, 0);
  m.pc.console_write("\xDB\n");
  EXPECT_EQ(m.pc.char_at(28, 0), 0xDB);
  EXPECT_EQ(m.pc.char_at(29, 0), ' ');
  EXPECT_EQ(m.pc.pixel(0, 28 * 16 + 8), 7);
  EXPECT_EQ(m.pc.pixel(0, 29 * 16 + 8), 0);
}

TEST(Font, AMissingFontDrawsBlankGlyphsWithoutFailing) {
  TempDir dir;
  SimHost host;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, "/nonexistent/font.psf.gz"});
  pc.set_video_mode(0x12);
  pc.console_write("\xDB");
  EXPECT_EQ(pc.char_at(0, 0), 0xDB);
  EXPECT_EQ(pc.pixel(3, 3), 0);
}

// A console font file: glyph g has every row g, so each glyph is recognisable.
std::string psf1(int glyphs, int height) {
  std::string f = {'\x36', '\x04', static_cast<char>(glyphs == 512 ? 1 : 0),
                   static_cast<char>(height)};
  for (int g = 0; g < glyphs; ++g)
    f += std::string(static_cast<size_t>(height), static_cast<char>(g));
  return f;
}
std::string psf2(int glyphs, int height, int width) {
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const int row_bytes = (width + 7) / 8;
  std::string f = le32(0x864AB572u) + le32(0) + le32(32) + le32(0) +
                  le32(static_cast<uint32_t>(glyphs)) +
                  le32(static_cast<uint32_t>(height * row_bytes)) +
                  le32(static_cast<uint32_t>(height)) + le32(static_cast<uint32_t>(width));
  for (int g = 0; g < glyphs; ++g) {
    for (int r = 0; r < height * row_bytes; ++r)
      f += static_cast<char>(r % row_bytes == 0 ? g : 0xFF);
  }
  return f;
}

TEST(Font, Psf1AndPsf2FilesLoadAndBrokenOnesGiveBlankGlyphs) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t row0_of_glyph_65;  // top row of glyph 65 ('A')
    uint8_t row15_of_glyph_65;
  } cases[] = {
      {"psf1.psf", psf1(256, 16), 65, 65},
      {"psf1_512.psf", psf1(512, 16), 65, 65},
      {"psf1_14.psf", psf1(256, 14), 65, 0},  // shorter glyphs: the rest blank
      {"psf2.psf", psf2(256, 16, 8), 65, 65},
      {"psf2_wide.psf", psf2(256, 16, 12), 65, 65},  // the leftmost 8 pixels
      {"short.psf", psf1(256, 16).substr(0, 1000), 0, 0},
      {"text.psf", "not a font at all", 0, 0},
  };
  for (const Case& c : cases) {
    dir.write(c.name, c.bytes);
    BiosFont font;
    font.load((dir.path() / c.name).c_str());
    EXPECT_EQ(font.glyph(65)[0], c.row0_of_glyph_65) << c.name;
    EXPECT_EQ(font.glyph(65)[15], c.row15_of_glyph_65) << c.name;
  }
}

TEST(Snapshot, TextModeIs640x400InTheSixteenColours) {
  SimMachine m;
  m.pc.set_video_mode(0x03);
  m.pc.display_cursor(false);
  m.pc.set_background_colour(1);
  m.pc.set_text_colour(7);
  m.pc.clear_screen();
  m.pc.set_text_position(1, 1);
  m.pc.output_text("\xDB");
  std::vector<uint32_t> rgb;
  m.pc.snapshot_rgb(rgb);
  ASSERT_EQ(rgb.size(), 640u * 400u);
  EXPECT_EQ(at(rgb, 640, 3, 5), 0xAAAAAAu);   // light grey block
  EXPECT_EQ(at(rgb, 640, 12, 5), 0x0000AAu);  // blue background
  EXPECT_EQ(at(rgb, 640, 639, 399), 0x0000AAu);
}

}  // namespace
}  // namespace torvak::test
