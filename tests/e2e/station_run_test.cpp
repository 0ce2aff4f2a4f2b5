// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program from its start menu: station runs that transmit, keep their text,
// read message files, and capture, all as the radio on the printer port and the screen
// show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace torvak {
namespace {

using test::first_write;
using test::line_at;
using test::press;
using test::type_text;

constexpr int64_t kTick = 2434;  // tick divisor at the default settings: 2.0399 ms

using test::kKeys2;
using test::kTextRow;

class StationRunTest : public test::ProgramRun {};

// Glyph digits as half-dots in time order: value 2 keys the first, value 1 the second.
std::vector<bool> half_dots(const std::string& digits) {
  std::vector<bool> keyed;
  for (const char d : digits) {
    keyed.push_back(((d - '0') & 2) != 0);
    keyed.push_back(((d - '0') & 1) != 0);
  }
  return keyed;
}

TEST_F(StationRunTest, TypedLetterIsKeyedAsItsGlyphAfterStandbyAndOneIdleColumn) {
  settings({{13, "0"}});  // on/off detector: the port carries only the line states
  start_station(1.5);
  type_text(m, 2.0, "E");
  press(m, 2.2, "F2");
  finish(4.0);

  const int64_t standby = first_write(m, 0xF5, seconds(2.2));
  ASSERT_GT(standby, 0);
  // The first write after the switch is the idle column's first symbol.
  int64_t first_step = -1;
  for (const PortWrite& w : m.ports.to_port(0x378)) {
    if (w.cycles > standby) {
      first_step = w.cycles;
      break;
    }
  }
  ASSERT_GT(first_step, 0);
  const double wait_ticks = static_cast<double>(first_step - standby) / kTick;
  EXPECT_GE(wait_ticks, 48.0);  // 100 ms: 49 ticks, the first one partly
  EXPECT_LE(wait_ticks, 50.0);

  const std::string glyph = p.glyphs.slot[69];
  ASSERT_EQ(glyph.size(), 36u);
  // Idle column, glyph 69, the character gap, idle again.
  const std::vector<bool> expected =
      half_dots("0000000" + glyph.substr(0, 35) + "00000000000000" + "0000000");
  // Each half-dot is two ticks; look at the line in the middle of each.
  for (size_t k = 0; k < expected.size(); ++k) {
    const int64_t middle = first_step + static_cast<int64_t>(2 * k + 1) * kTick;
    ASSERT_EQ(line_at(m, middle), expected[k] ? 0xF6 : 0xF5) << "half-dot " << k;
  }
  EXPECT_EQ(p.stats.hell_chars_sent, 1u);
}

TEST_F(StationRunTest, F3SendsTheLetterInMorse) {
  settings({{13, "0"}});
  start_station(1.5);
  type_text(m, 2.0, "E");
  press(m, 2.2, "F3");
  expect_cells_at(m, 2.5, kTextRow, 3, "CW");
  finish(4.0);

  const int64_t standby = first_write(m, 0xF5, seconds(2.2));
  const int64_t on = first_write(m, 0xF6, standby);
  ASSERT_GT(on, 0);
  const double wait_ticks = static_cast<double>(on - standby) / kTick;
  EXPECT_GE(wait_ticks, 48.0);
  EXPECT_LE(wait_ticks, 50.0);
  const int64_t off = first_write(m, 0xF5, on);
  // A dot at 16 wpm: 36 ticks counted down after the tick that keys it.
  EXPECT_NEAR(static_cast<double>(off - on) / kTick, 37.0, 0.01);
  EXPECT_EQ(first_write(m, 0xF6, off), -1);  // one dot, nothing after it
  EXPECT_EQ(p.stats.cw_chars_sent, 1u);
}

// The Morse character being sent is finished after HOME, or a Backspace, has removed it
// from the text, and the character typed next is sent whole: carrier runs after the
// switch, in ticks, are M's two dashes and then T's dash.
class MorseRemovalTest : public test::ProgramRun,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(MorseRemovalTest, TextTypedAfterTheCharacterInProgressIsRemovedIsSentWhole) {
  settings({{13, "0"}});
  start_station(1.5);
  type_text(m, 2.0, "M");
  press(m, 2.2, "F3");
  press(m, 2.45, GetParam());  // inside the first dash of M
  type_text(m, 2.5, "T");
  finish(4.5);

  std::vector<int64_t> carriers;
  int64_t on = -1;
  for (const PortWrite& w : m.ports.to_port(0x378)) {
    if (w.cycles < seconds(2.2)) continue;
    if (w.value == 0xF6 && on < 0) on = w.cycles;
    if (w.value != 0xF6 && on >= 0) {
      carriers.push_back((w.cycles - on + kTick / 2) / kTick);
      on = -1;
    }
  }
  EXPECT_EQ(carriers, (std::vector<int64_t>{109, 109, 109}));
  EXPECT_EQ(p.stats.cw_chars_sent, 2u);
  EXPECT_EQ(p.text.tx_len, 0);
}

INSTANTIATE_TEST_SUITE_P(HomeAndBackspace, MorseRemovalTest,
                         ::testing::Values("HOME", "BACKSPACE"));

TEST_F(StationRunTest, TextWaitsForTheNextRunAndHoldsSixtyEightCharacters) {
  const std::string seventy = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 THE END !?";
  ASSERT_EQ(seventy.size(), 65u);
  const std::string typed = seventy + "ABCDE";  // 70 characters
  start_station(1.5);
  const double t = type_text(m, 2.0, typed);
  expect_cells_at(m, t + 0.2, kTextRow, 8, typed.substr(0, 68) + "_ ");
  press(m, t + 0.3, "ESC");
  start_station(t + 0.6);
  expect_cells_at(m, t + 1.2, kTextRow, 3, "RX");
  expect_cells_at(m, t + 1.2, kTextRow, 8, typed.substr(0, 68) + "_ ");
  finish(t + 1.5);
  EXPECT_EQ(p.text.tx_len, 68);
}

TEST_F(StationRunTest, MessageFileLinesAreQueuedRunTogether) {
  m.dir.write("HELLMSG1.TXT", "CQ CQ\r\nDE X\r\n");
  start_station(1.5);
  press(m, 2.0, "ALT+1");
  expect_cells_at(m, 2.3, kTextRow, 8, "CQ CQDE X_ ");
  finish(2.5);
}

TEST_F(StationRunTest, HomeDuringAMessageDropsItsRest) {
  m.dir.write("HELLMSG2.TXT", std::string(100, 'A') + std::string(100, 'B'));
  start_station(1.5);
  press(m, 2.0, "ALT+2");
  expect_cells_at(m, 2.3, kTextRow, 8, std::string(68, 'A') + "_");
  press(m, 2.4, "HOME");
  expect_cells_at(m, 2.7, kTextRow, 8, "_" + std::string(68, ' '));
  finish(3.0);
  EXPECT_EQ(p.text.tx_len, 0);
  EXPECT_EQ(p.message.message_open, 0);
}

TEST_F(StationRunTest, OnOffCaptureHoldsOnlyTheTwoEnds) {
  settings({{13, "0"}});
  SimRadio radio;
  m.pc.plug_lpt(&radio);
  radio.send_hell(seconds(2.2), {.level = 1.0}, "CQ CQ");
  start_station(1.5);
  press(m, 2.0, "F11");
  expect_cells_at(m, 2.1, kKeys2, 76, "S1");
  press(m, 4.5, "F11");
  expect_cells_at(m, 4.6, kKeys2, 76, "  ");
  finish(4.8);

  const std::string bytes = m.dir.read("HELLRX1.HRX");
  EXPECT_NEAR(static_cast<double>(bytes.size()), 2.5 * 490.2, 3.0);
  const auto count = [&](char c) { return std::count(bytes.begin(), bytes.end(), c); };
  EXPECT_GT(count('\xFF'), 100);
  EXPECT_GT(count('\x00'), 100);
  EXPECT_EQ(count('\xFF') + count('\x00'), static_cast<long>(bytes.size()));
}

}  // namespace
}  // namespace torvak
