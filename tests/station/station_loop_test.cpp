// SPDX-License-Identifier: GPL-3.0-or-later
// The station loop on its own: status rows, the key table in both modes, statistics and
// the exit steps. Keys arrive at set times of virtual time; the run ends with ESC.
#include "station/station_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "station/capture_replay.h"
#include "support/key_script.h"
#include "tables/glyph_table.h"
#include "tables/morse_table.h"

namespace torvak {
namespace {

using test::at;
using test::cells;
using test::press;

// Default video mode: statistics on row 24, text on 26, legends on 28 and 29.
constexpr int kStatsRow = 24;
constexpr int kTextRow = 26;
constexpr int kKeys1 = 28;
constexpr int kKeys2 = 29;

class StationLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What start-up prepares before the menu.
    p.shell.lpt_base = 0x378;
    p.shell.lpt_status_port = 0x379;
    std::memset(p.shell.blank_line, ' ', 69);
    p.shell.blank_line[69] = '\0';
    build_glyph_table(p.glyphs);
    build_morse_table(p.morse);
  }

  // Runs the station until ESC at `esc` seconds.
  void run_until(double esc) {
    press(m, esc, "ESC");
    run_station(p);
  }

  double now_s() const {
    return static_cast<double>(m.pc.now()) / static_cast<double>(kTimerInputHz);
  }

  void expect_at(double t, int row, int col, const std::string& text) {
    test::expect_cells_at(m, t, row, col, text);
  }

  test::SimMachine m;
  Program& p = m.program;
};

TEST_F(StationLoopTest, StatusRowsFollowEveryKey) {
  const struct {
    const char* key;  // nullptr: the rows at the start
    int row;
    int col;
    const char* text;
  } steps[] = {
      {nullptr, kTextRow, 3, "RX"},
      {nullptr, kKeys1, 3, "F1: HELL RX"},
      {nullptr, kKeys1, 17, "F2: HELL TX "},
      {nullptr, kKeys1, 30, "F3: CW TX "},
      {nullptr, kKeys1, 43, "F4: TUNE"},
      {nullptr, kKeys1, 58, "F5: NORMAL FIGS"},
      {nullptr, kKeys1, 76, "W16"},
      {nullptr, kKeys2, 3, "F6: TONE OFF"},
      {nullptr, kKeys2, 17, "F7: INV SCRN "},
      {nullptr, kKeys2, 30, "F8: NORMAL "},
      {nullptr, kKeys2, 43, "F9: NARR FIGS"},
      {nullptr, kKeys2, 58, "F10: TX-RX_OFF"},
      {nullptr, kKeys2, 76, "  "},
      {"F5", kKeys1, 58, "F5: DOUBLE FIGS"},
      {"F5", kKeys1, 58, "F5: NORMAL FIGS"},
      {"F6", kKeys2, 3, "F6: TONE ON "},
      {"F6", kKeys2, 3, "F6: TONE OFF"},
      {"F8", kKeys2, 30, "F8: WEAK   "},
      {"F8", kKeys2, 30, "F8: STRONG "},
      {"F8", kKeys2, 30, "F8: NORMAL "},
      {"F9", kKeys2, 43, "F9: WIDE FIGS"},
      {"F10", kKeys2, 58, "F10: TX-PC_INT"},
      {"F10", kKeys2, 58, "F10: TX-RX_ON "},
      {"F10", kKeys2, 58, "F10: TX-RX_OFF"},
      {"UP", kKeys1, 76, "W17"},
      {"DOWN", kKeys1, 76, "W16"},
      {"F11", kKeys2, 76, "S1"},
      {"F12", kKeys2, 76, "  "},
      {"F12", kKeys2, 76, "S2"},
      {"F11", kKeys2, 76, "  "},
      {"F2", kTextRow, 3, "TX"},
      {"F3", kTextRow, 3, "CW"},
      {"F1", kTextRow, 3, "RX"},
  };
  double t = 0.3;
  for (const auto& s : steps) {
    if (s.key) {
      t += 0.4;
      press(m, t, s.key);
    }
    expect_at(t + 0.3, s.row, s.col, s.text);
  }
  run_until(t + 0.5);
  EXPECT_EQ(p.settings.extra_res, 1);
  EXPECT_EQ(p.settings.det_scale, 0);
  EXPECT_TRUE(m.dir.exists("HELLRX1.HRX"));
  EXPECT_TRUE(m.dir.exists("HELLRX2.HRX"));
}

TEST_F(StationLoopTest, SpeedKeysStopAtTheirLimits) {
  p.settings.wpm = 30.0f;
  press(m, 0.3, "UP");
  expect_at(0.6, kKeys1, 76, "W30");
  run_until(0.8);
  EXPECT_EQ(p.settings.wpm, 30.0f);

  p.settings.wpm = 10.0f;
  const double t = now_s();
  press(m, t + 0.2, "DOWN");
  expect_at(t + 0.5, kKeys1, 76, "W10");
  run_until(t + 0.7);
  EXPECT_EQ(p.settings.wpm, 10.0f);
}

TEST_F(StationLoopTest, StatisticsShowOnlyPastOneHundredTicks) {
  press(m, 0.3, "PGUP");
  // Nothing is sent in receive, so the counters hold what is put there.
  at(m, 0.5, [this] {
    p.stats.hell_ticks_total = 100;
    p.stats.hell_ticks_keyed = 50;
    p.stats.cw_ticks_total = 100;
  });
  expect_at(0.7, kStatsRow, 1, std::string(79, ' '));
  at(m, 0.8, [this] {
    p.stats.hell_ticks_total = 101;
    p.stats.hell_chars_sent = 3;
  });
  expect_at(1.0, kStatsRow, 2, "49.5 PCT / 3 Hellchar.        ");
  expect_at(1.0, kStatsRow, 40, std::string(30, ' '));
  at(m, 1.1, [this] {
    p.stats.cw_ticks_total = 400;
    p.stats.cw_ticks_keyed = 100;
    p.stats.cw_chars_sent = 12;
  });
  expect_at(1.3, kStatsRow, 40, "25.0 PCT    12 CWchar.        ");
  press(m, 1.4, "PGDN");
  expect_at(1.6, kStatsRow, 1, std::string(79, ' '));
  press(m, 1.7, "PGUP");  // zeroes the counters again
  expect_at(1.9, kStatsRow, 1, std::string(79, ' '));
  run_until(2.0);
  EXPECT_EQ(p.stats.cw_ticks_total, 0u);
  EXPECT_EQ(p.station.stats_shown, 1);
}

TEST_F(StationLoopTest, SendingCountsTowardsTheStatistics) {
  m.key_at(0.3, 'E', 0x12);
  press(m, 0.4, "F2");
  press(m, 0.45, "PGUP");
  expect_at(2.0, kStatsRow, 2, "30.6 PCT / 1 Hellchar.");
  run_until(2.1);
  EXPECT_EQ(p.stats.hell_ticks_total, 196u);
  EXPECT_EQ(p.stats.hell_ticks_keyed, 60u);
}

TEST_F(StationLoopTest, ReplayIgnoresTheSendingKeys) {
  m.dir.write("RX.HRX", std::string(5000, '\x40'));
  std::strcpy(p.replay.replay_name, "RX.HRX");
  p.replay.replay_file = m.pc.file_open("RX.HRX", "rb");
  p.replay.replay_countdown = 200;
  p.replay.replay_mode = 1;
  std::strcpy(p.text.tx_text, "AB");
  p.text.tx_len = 2;
  m.dir.write("HELLMSG1.TXT", "XYZ");

  double t = 0.3;
  for (const char* key : {"F5", "F6", "F10", "HOME", "PGUP", "ALT+1", "BACKSPACE", "Q", "F2"}) {
    press(m, t, key);
    t += 0.1;
  }
  expect_at(t, kTextRow, 3, "RP");
  expect_at(t, kKeys1, 3, "F1: +1e3");
  expect_at(t, kKeys1, 17, "F2: +1e4");
  expect_at(t, kKeys1, 30, "F3: +1e5");
  expect_at(t, kKeys1, 43, "F4: +1e6");
  expect_at(t, kKeys1, 58, std::string(17, ' '));  // no F5 legend, no speed
  expect_at(t, kKeys2, 3, std::string(12, ' '));
  expect_at(t, kKeys2, 58, std::string(14, ' '));
  expect_at(t, kKeys2, 17, "F7: INV SCRN ");
  for (const char* key : {"F7", "F8", "F9", "UP", "F11"}) {
    t += 0.1;
    press(m, t, key);
  }
  expect_at(t + 0.2, kKeys2, 30, "F8: WEAK   ");
  expect_at(t + 0.2, kKeys2, 43, "F9: WIDE FIGS");
  expect_at(t + 0.2, kKeys2, 76, "S1");
  run_until(t + 0.3);
  EXPECT_EQ(p.tx.double_figs, 0);
  EXPECT_EQ(p.settings.tone_on, 0);
  EXPECT_EQ(p.rx_during_tx, RxDuringTx::kOff);
  EXPECT_EQ(p.station.stats_shown, 0);
  EXPECT_EQ(p.message.message_name[0], '\0');
  EXPECT_STREQ(p.text.tx_text, "AB");
  EXPECT_EQ(p.tx.tx_mode, TxMode::kReceive);
  EXPECT_EQ(p.settings.inv_screen, 1);
  EXPECT_EQ(p.settings.wpm, 17.0f);
  // F2 skipped 10,000 bytes of a 5,000-byte file: it started again from its first byte.
  EXPECT_LT(p.replay.replay_pos, 5000u);
  // Nothing but the receive state reached the printer port.
  for (const PortWrite& w : m.ports.to_port(0x378)) EXPECT_EQ(w.value, 0xF9);
  // The capture holds the replayed bytes unchanged.
  const std::string captured = m.dir.read("HELLRX1.HRX");
  EXPECT_GT(captured.size(), 10u);
  EXPECT_EQ(captured, std::string(captured.size(), '\x40'));
  close_capture(p);
}

TEST_F(StationLoopTest, TuneOnlyBetweenCharacters) {
  // Receiving: F4 does nothing.
  press(m, 0.3, "F4");
  press(m, 0.5, "F2");
  // Idle in Hell transmit (empty text): F4 keys about one second of carrier.
  press(m, 1.0, "F4");
  // While a text is sent, F4 never finds the transmitter between characters.
  test::type_text(m, 2.5, "EEEE");
  press(m, 2.7, "F4");
  press(m, 3.0, "F4");
  press(m, 3.3, "F4");
  run_until(4.5);

  const int64_t tick = 2434;
  EXPECT_EQ(test::first_write(m, 0xF6, 0, 0x378) > test::SimMachine::seconds(1.0), true);
  const int64_t on = test::first_write(m, 0xF6);
  const int64_t off = test::first_write(m, 0xF5, on);
  EXPECT_NEAR(static_cast<double>(off - on) / tick, 490.5, 1.0);  // 491 ticks, started in one
  // After the tune the longest carrier is a glyph's run of dots, far from a tune.
  int64_t longest = 0;
  int64_t since = -1;
  for (const PortWrite& w : m.ports.to_port(0x378)) {
    if (w.cycles <= off) continue;
    if (w.value == 0xF6 && since < 0) since = w.cycles;
    if (w.value != 0xF6 && since >= 0) {
      longest = std::max(longest, w.cycles - since);
      since = -1;
    }
  }
  EXPECT_GT(longest, 0);
  EXPECT_LT(longest, 40 * tick);
}

TEST_F(StationLoopTest, EveryRunStartsInReceive) {
  const InterruptVector system_tick = m.pc.get_vector8();
  press(m, 0.3, "F2");
  press(m, 0.8, "F4");  // tuning when ESC comes
  run_until(1.0);
  EXPECT_EQ(m.pc.lpt_data(), 0xF9);
  EXPECT_EQ(p.timer.timer_installed, 0);
  EXPECT_EQ(m.pc.get_vector8(), system_tick);
  EXPECT_EQ(p.station.station_running, 0);

  const double t = now_s();
  expect_at(t + 0.3, kTextRow, 3, "RX");
  run_until(t + 0.4);
  EXPECT_EQ(p.tx.tx_mode, TxMode::kReceive);
}

// A Backspace handled in the pass that follows the keyer's removal of the head: the row
// is redrawn two characters shorter, and no cell of the old text may stay behind.
TEST_F(StationLoopTest, TextRowShowsNothingStaleWhenTheHeadGoesWithABackspace) {
  test::type_text(m, 0.1, "EE");
  press(m, 0.3, "F3");
  // The first E leaves the text on the 37th tick after its carrier went off; the
  // Backspace arrives on that very tick, before the row is redrawn.
  at(m, 0.5, [this] {
    const int64_t tick = m.pc.counter0_divisor();
    const std::vector<PortWrite> loads = m.ports.to_port(0x40);
    const int64_t start = loads.back().cycles;  // the tick schedule counts from the load
    const int64_t off = test::first_write(m, 0xF5, test::first_write(m, 0xF6));
    const int64_t removal = start + ((off - start) / tick + 37) * tick;
    m.host.key_at(removal, 0x08, 0x0E);
  });
  expect_at(0.45, kTextRow, 8, "EE_ ");
  expect_at(0.7, kTextRow, 8, "_   ");
  run_until(0.8);
  EXPECT_EQ(p.text.tx_len, 0);
}

// The host stopping the program mid-run: leave_station takes the station down the same
// way as ESC, and the capture is complete on disk.
TEST_F(StationLoopTest, LeavingFromAHostStopClosesEverything) {
  m.dir.write("HELLMSG1.TXT", std::string(200, 'A'));
  press(m, 0.3, "F11");
  press(m, 0.4, "ALT+1");
  press(m, 0.5, "F2");
  m.host.quit_at(test::SimMachine::seconds(1.0));
  EXPECT_THROW(run_station(p), HostQuit);
  EXPECT_EQ(p.station.station_running, 1);
  EXPECT_EQ(p.capture.capture_open, 1);
  EXPECT_EQ(p.message.message_open, 1);
  leave_station(p);
  EXPECT_EQ(p.station.station_running, 0);
  EXPECT_EQ(p.timer.timer_installed, 0);
  EXPECT_EQ(m.pc.lpt_data(), 0xF9);
  EXPECT_EQ(p.capture.capture_open, 0);
  EXPECT_EQ(p.message.message_open, 0);
  // Receive from 0.3 s to the end of the 100 ms standby after F2 at 0.5 s, 490 ticks a
  // second; then nothing, with TX-RX_OFF.
  const size_t bytes = m.dir.read("HELLRX1.HRX").size();
  EXPECT_GT(bytes, 140u);
  EXPECT_LT(bytes, 155u);
}

// Near the right edge a width change waits for the next line; F9 meanwhile does nothing.
TEST_F(StationLoopTest, F9WaitsForAPendingWidthChange) {
  // At 490 samples a second the upper copy's columns at x = 629 to 637 (at or beyond
  // width_change_limit) are drawn from about 35.9 s to 36.4 s.
  uint16_t x_first = 0;
  uint16_t x_second = 0;
  int16_t pending_after_first = 0;
  at(m, 36.0, [&] { x_first = p.raster.upper_x; });
  press(m, 36.02, "F9");
  at(m, 36.1, [&] { pending_after_first = p.raster.pending_width_change; });
  press(m, 36.15, "F9");
  at(m, 36.2, [&] { x_second = p.raster.upper_x; });
  expect_at(36.3, kKeys2, 43, "F9: WIDE FIGS");
  press(m, 37.0, "F9");  // on the next line the change has been made: F9 works again
  expect_at(37.2, kKeys2, 43, "F9: NARR FIGS");
  run_until(37.3);
  EXPECT_GE(x_first, p.raster.width_change_limit);
  EXPECT_GE(x_second, p.raster.width_change_limit);
  EXPECT_EQ(pending_after_first, 1);
  EXPECT_EQ(p.settings.extra_res, 0);
}

}  // namespace
}  // namespace torvak
