// The station loop on its own: status rows, the key table in both modes, statistics and
// the exit steps. Keys arrive at set times of virtual time; the run ends with ESC.
#include "station/station_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tick_timer.h"
#include "station/capture_replay.h"
#include "station/key_script.h"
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

  // Records the cells at `t` for a check after the run.
  struct Seen {
    std::string where;
    std::string expected;
    std::string actual;
  };
  void expect_at(double t, int row, int col, const std::string& text) {
    seen_.push_back({"row " + std::to_string(row) + " col " + std::to_string(col) + " at " +
                         std::to_string(t) + " s",
                     text, ""});
    const size_t i = seen_.size() - 1;
    at(m, t, [this, i, row, col, n = text.size()] { seen_[i].actual = cells(m, row, col, n); });
  }
  void check_seen() {
    for (const Seen& s : seen_) EXPECT_EQ(s.actual, s.expected) << s.where;
  }

  test::SimMachine m;
  Program& p = m.program;
  std::vector<Seen> seen_;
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
  check_seen();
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
  check_seen();
  EXPECT_EQ(p.settings.wpm, 10.0f);
}

}  // namespace
}  // namespace torvak
