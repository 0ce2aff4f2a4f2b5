// SPDX-License-Identifier: GPL-3.0-or-later
// The transmit text editor and the message files, driven pass by pass as the station
// loop drives them.
#include "station/tx_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program/text_screen.h"
#include "sim_machine.h"

namespace torvak {
namespace {

class TxTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(p.shell.blank_line, ' ', 69);
    p.shell.blank_line[69] = '\0';
    p.layout.text_row = 20;  // a row of the 80 x 25 text screen
  }

  // One station-loop pass with this key (0: none).
  void pass(int16_t key = 0) {
    p.shell.key_code = key;
    edit_tx_text(p);
  }
  void type(const std::string& text) {
    for (char c : text) pass(static_cast<int16_t>(static_cast<unsigned char>(c)));
  }
  std::string text() const { return p.text.tx_text; }
  // Passes until the message feed is back to none (bounded).
  int feed_message() {
    int passes = 0;
    while (p.message.message_name[0] != '\0' && passes < 1000) {
      pass();
      ++passes;
    }
    return passes;
  }

  test::SimMachine m;
  Program& p = m.program;
};

TEST_F(TxTextTest, StoresKeysWithUpperCasingAndUmlauts) {
  struct Case {
    int16_t key;
    int stored;  // -1: dropped
  };
  const Case cases[] = {
      {'a', 'A'},    {'z', 'Z'}, {'A', 'A'}, {'%', '%'}, {' ', ' '}, {179, 179}, {158, 132},
      {142, 132},    {150, 129}, {154, 129}, {152, 148}, {153, 148}, {144, 144},  // Alt+Q
      {143, 143},                                                                 // Shift+Tab
      {180, -1},     {187, -1},  {199, -1},  {200, -1},  {248, -1},  {257, -1},  {262, -1},
      {kKeyEsc, -1}, {31, -1},   {13, -1},   {10, -1},   {9, -1},    {255, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    p.text.tx_text[0] = '\0';
    p.text.tx_len = 0;
    pass(c.key);
    if (c.stored < 0) {
      EXPECT_EQ(p.text.tx_len, 0);
    } else {
      ASSERT_EQ(p.text.tx_len, 1);
      EXPECT_EQ(static_cast<unsigned char>(p.text.tx_text[0]), c.stored);
      EXPECT_EQ(p.text.tx_text[1], '\0');
    }
  }
}

TEST_F(TxTextTest, HoldsSixtyEightCharactersAndBackspaceRemovesTheLast) {
  type(std::string(60, 'A') + "BCDEFGHIJK");  // 70 characters
  EXPECT_EQ(p.text.tx_len, 68);
  EXPECT_EQ(text(), std::string(60, 'A') + "BCDEFGHI");
  pass(kKeyBackspace);
  EXPECT_EQ(text(), std::string(60, 'A') + "BCDEFGH");
  pass(211);  // Del
  EXPECT_EQ(text(), std::string(60, 'A') + "BCDEFG");
  EXPECT_EQ(p.text.tx_len, 66);

  p.text.tx_text[0] = '\0';
  p.text.tx_len = 0;
  pass(kKeyBackspace);
  EXPECT_EQ(p.text.tx_len, 0);
  EXPECT_EQ(p.shell.key_code, 0);
}

TEST_F(TxTextTest, ShowsTheTextWithACursorOnTheTextRow) {
  type("CQ%d");
  EXPECT_EQ(m.row_text(19).substr(7, 6), "CQ%D_ ");
  EXPECT_EQ(p.text.tx_text_dirty, 0);
  pass(kKeyBackspace);
  EXPECT_EQ(m.row_text(19).substr(7, 6), "CQ%_  ");
}

TEST_F(TxTextTest, MessageFileLinesRunTogether) {
  m.dir.write("HELLMSG1.TXT", "CQ CQ\r\nDE X\r\n");
  ask_message_file(p, 248);  // Alt+1
  EXPECT_STREQ(p.message.message_name, "HELLMSG1.TXT");
  EXPECT_EQ(p.shell.key_code, 0);
  const int passes = feed_message();
  EXPECT_EQ(text(), "CQ CQDE X");
  // One pass per character, one that meets the end, one that closes.
  EXPECT_EQ(passes, 11 + 2);
  EXPECT_EQ(p.message.message_open, 0);
}

TEST_F(TxTextTest, AltZeroAsksForMessageZero) {
  m.dir.write("HELLMSG0.TXT", "abc");
  ask_message_file(p, 257);
  EXPECT_STREQ(p.message.message_name, "HELLMSG0.TXT");
  feed_message();
  EXPECT_EQ(text(), "ABC");
}

TEST_F(TxTextTest, AnotherAltKeyWhileAFileIsReadDoesNotFollowIt) {
  m.dir.write("HELLMSG1.TXT", "ONE TWO");
  m.dir.write("HELLMSG3.TXT", "THREE");
  ask_message_file(p, 248);
  pass();
  pass();
  ask_message_file(p, 250);  // Alt+3
  feed_message();
  EXPECT_EQ(text(), "ONE TWO");
  EXPECT_EQ(p.message.message_open, 0);
}

TEST_F(TxTextTest, MissingMessageFileSendsNothing) {
  ask_message_file(p, 254);  // Alt+7
  pass('X');                 // lost: the feed overwrites the key in this pass
  EXPECT_EQ(p.message.message_name[0], '\0');
  EXPECT_EQ(p.message.message_open, 0);
  EXPECT_EQ(p.text.tx_len, 0);
}

TEST_F(TxTextTest, HomeDuringAMessageDropsTheRest) {
  m.dir.write("HELLMSG2.TXT", "HELLO WORLD");
  ask_message_file(p, 249);
  type("....");  // typed keys are lost while the file is read
  EXPECT_EQ(text(), "HELL");
  clear_tx_text(p);
  EXPECT_EQ(p.text.tx_len, 0);
  EXPECT_EQ(p.message.message_open, 0);
  EXPECT_EQ(p.message.message_name[0], '\0');
  EXPECT_EQ(p.station.status_dirty, 1);
  EXPECT_EQ(p.shell.key_code, 0);
  pass();
  pass('Q');
  EXPECT_EQ(text(), "Q");
  EXPECT_EQ(m.row_text(19).substr(7, 4), "Q_  ");
}

TEST_F(TxTextTest, FullBufferPausesTheFeedAndLetsKeysThrough) {
  m.dir.write("HELLMSG5.TXT", "XYZ");
  type(std::string(68, 'A'));
  ask_message_file(p, 252);
  pass(kKeyBackspace);  // full: the feed waits and the key works
  EXPECT_EQ(p.text.tx_len, 67);
  EXPECT_EQ(p.message.message_open, 0);
  pass();  // room again: the file opens and gives its first character
  EXPECT_EQ(p.message.message_open, 1);
  EXPECT_EQ(text(), std::string(67, 'A') + "X");
  pass();  // full again
  EXPECT_EQ(text(), std::string(67, 'A') + "X");
}

}  // namespace
}  // namespace torvak
