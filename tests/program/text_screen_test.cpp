// SPDX-License-Identifier: GPL-3.0-or-later
// Text screen primitives: cells, colours, cursor and keys as the user sees them.
#include "program/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/shell_script.h"
#include "sim_machine.h"

namespace torvak {
namespace {

using namespace test;

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.shell.text_screen_colour = 7;
    p.shell.text_screen_background = 9;
    reset_text_screen(p, 25);
  }
  std::string row(int r) const { return m.row_text(r - 1); }
  SimMachine m;
  Program& p = m.program;
};

TEST_F(TextScreenTest, ResetGivesAClearLightGreyOnBlueScreenWithCursor) {
  print_at(p, 3, 3, "old text");
  p.pc.display_cursor(false);
  reset_text_screen(p, 25);
  EXPECT_EQ(p.pc.video_mode(), 0x03);
  EXPECT_EQ(p.pc.char_cols(), 80);
  EXPECT_EQ(p.pc.char_rows(), 25);
  EXPECT_TRUE(p.pc.cursor_visible());
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const TextCell cell = p.pc.text_cell(r, c);
      ASSERT_EQ(cell.ch, ' ') << r << "," << c;
      ASSERT_EQ(cell.attr, 0x17) << r << "," << c;  // background 9 shows as blue
    }
  }
  print_at(p, 2, 2, "x");
  EXPECT_EQ(p.pc.text_cell(1, 1).attr, 0x17);
}

TEST_F(TextScreenTest, ExitColoursGiveLightGreyOnBlack) {
  p.shell.text_screen_background = 0;
  reset_text_screen(p, 25);
  EXPECT_EQ(p.pc.text_cell(0, 0).attr, 0x07);
  EXPECT_EQ(p.pc.text_cell(24, 79).attr, 0x07);
}

TEST_F(TextScreenTest, PrintShowsTextLiterallyAndWrapsPastColumn80) {
  print_at(p, 5, 10, "100% %s %d");
  EXPECT_EQ(row(5), row_of({{10, "100% %s %d"}}));
  print_at(p, 7, 78, "abcde");
  EXPECT_EQ(row(7), row_of({{78, "abc"}}));
  EXPECT_EQ(row(8), row_of({{1, "de"}}));
}

TEST_F(TextScreenTest, BoxesOfEverySize) {
  draw_box(p, 2, 3, 3, 8);  // no vertical edge between the corners
  EXPECT_EQ(row(2), row_of({{3, std::string{kTL} + std::string(4, kH) + kTR}}));
  EXPECT_EQ(row(3), row_of({{3, std::string{kBL} + std::string(4, kH) + kBR}}));
  draw_box(p, 5, 10, 8, 11);  // no horizontal edge between the corners
  EXPECT_EQ(row(5), row_of({{10, std::string{kTL, kTR}}}));
  EXPECT_EQ(row(6), row_of({{10, std::string{kV, kV}}}));
  EXPECT_EQ(row(7), row_of({{10, std::string{kV, kV}}}));
  EXPECT_EQ(row(8), row_of({{10, std::string{kBL, kBR}}}));
  EXPECT_EQ(row(4), std::string(80, ' '));
}

TEST_F(TextScreenTest, FullScreenBoxReachesTheLastCellOfRow24WithoutScrolling) {
  draw_box(p, 1, 1, 24, 80);
  EXPECT_EQ(row(1), std::string{kTL} + std::string(78, kH) + kTR);
  for (int r = 2; r <= 23; ++r) EXPECT_EQ(row(r), kV + std::string(78, ' ') + kV) << r;
  EXPECT_EQ(row(24), std::string{kBL} + std::string(78, kH) + kBR);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST_F(TextScreenTest, JointLinesReplaceTheBoxPiecesWhereTheyMeet) {
  // The station frame: one box, a joint line across, two vertical joint lines.
  draw_box(p, 1, 1, 6, 79);
  draw_hline_joined(p, 3, 1, 79);
  draw_vline_joined(p, 1, 6, 3);
  draw_vline_joined(p, 3, 75, 6);
  EXPECT_EQ(row(1), kTL + std::string(4, kH) + kTeeD + std::string(72, kH) + kTR + ' ');
  EXPECT_EQ(row(2), kV + std::string(4, ' ') + kV + std::string(72, ' ') + kV + ' ');
  EXPECT_EQ(row(3), kTeeR + std::string(4, kH) + kTeeU + std::string(68, kH) + kTeeD +
                        std::string(3, kH) + kTeeL + ' ');
  EXPECT_EQ(row(4), kV + std::string(73, ' ') + kV + std::string(3, ' ') + kV + ' ');
  EXPECT_EQ(row(6), kBL + std::string(73, kH) + kTeeU + std::string(3, kH) + kBR + ' ');
}

TEST_F(TextScreenTest, PollKeyReadsOrdinaryAndExtendedKeysWithoutWaiting) {
  struct Case {
    uint8_t character, scan;
    int16_t key_code;
  };
  const Case cases[] = {
      {'a', 0x1E, 97}, {27, 0x01, 27}, {0, 0x3B, 187},  // F1
      {0, 0x86, 262},                                   // F12
      {0x8E, 0, 142},                                   // typed A umlaut
      {0, 0x0E, 142},                                   // Alt+Backspace, the same code
  };
  for (const Case& c : cases) {
    p.pc.push_key(c.character, c.scan);
    p.shell.key_code = -1;
    poll_key(p);
    EXPECT_EQ(p.shell.key_code, c.key_code) << int(c.character) << "/" << int(c.scan);
  }
  p.shell.key_code = -1;
  poll_key(p);
  EXPECT_EQ(p.shell.key_code, 0);
}

}  // namespace
}  // namespace torvak
