// SPDX-License-Identifier: GPL-3.0-or-later
// The Morse keyer: element lengths and the intervals on the printer port.
#include "engine/cw_keyer.h"

#include <gtest/gtest.h>

#include "support/engine_rig.h"

namespace torvak::test {
namespace {

using Runs = std::vector<std::pair<bool, int64_t>>;

TEST(CwTiming, DotTicksByResolutionAndSpeed) {
  const float speeds[] = {11, 16, 20, 25, 30};
  const int32_t table[4][5] = {
      {26, 18, 14, 11, 9}, {53, 36, 29, 23, 19}, {80, 55, 44, 35, 29}, {106, 73, 58, 47, 39}};
  EngineRig rig;
  for (int16_t resolution = 1; resolution <= 4; ++resolution) {
    for (int s = 0; s < 5; ++s) {
      SCOPED_TRACE(testing::Message() << "resolution " << resolution << " wpm " << speeds[s]);
      rig.p.settings.resolution = resolution;
      rig.p.settings.wpm = speeds[s];
      derive_tick_timing(rig.p);
      compute_cw_timing(rig.p);
      const int32_t d = table[resolution - 1][s];
      EXPECT_EQ(rig.p.timing.cw_dot_ticks, d);
      EXPECT_EQ(rig.p.timing.cw_dash_ticks, 3 * d);
      EXPECT_EQ(rig.p.timing.cw_gap_ticks, 2 * d);
    }
  }
}

// Keying after the switch to CW, as runs of carrier and standby ticks.
Runs key_text(const char* text, int64_t ticks) {
  EngineRig rig;
  rig.start();
  rig.set_text(text);
  const Mark origin = rig.switch_mode(TxMode::kCw);
  rig.run_ticks(ticks);
  return keying_runs(rig.line_per_tick(origin, ticks));
}

TEST(CwKeyer, IntervalsAtTheDefaultSpeed) {
  struct Case {
    const char* text;
    Runs runs;  // the last run is the standby that follows, cut at the end of the record
  };
  const Case cases[] = {
      {"E", {{true, 37}, {false, 263}}},
      {"T", {{true, 109}, {false, 191}}},
      {"A", {{true, 37}, {false, 37}, {true, 109}, {false, 117}}},
      {"EE", {{true, 37}, {false, 110}, {true, 37}, {false, 116}}},
      {"E E", {{true, 37}, {false, 256}, {true, 7}}},
      {"E  E", {{true, 37}, {false, 256 + 146}, {true, 37}, {false, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t ticks = 0;
    for (const auto& run : c.runs) ticks += run.second;
    EXPECT_EQ(key_text(c.text, ticks), c.runs);
  }
}

TEST(CwKeyer, LetterEIsRemovedAfterThePauseThatEndsIt) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  rig.switch_mode(TxMode::kCw);
  rig.run_ticks(74);
  EXPECT_STREQ(rig.p.text.tx_text, "E");  // still shown while its pause runs
  EXPECT_EQ(rig.p.stats.cw_chars_sent, 1u);
  rig.p.text.tx_text_dirty = 0;
  rig.run_ticks(1);  // 37 ticks after the carrier went off on tick 38
  EXPECT_STREQ(rig.p.text.tx_text, "");
  EXPECT_EQ(rig.p.text.tx_len, 0);
  EXPECT_EQ(rig.p.text.tx_text_dirty, 1);
  EXPECT_EQ(rig.p.tx.cur_symbol, 0);
  EXPECT_EQ(rig.p.tx.cw_element_ticks, 72);
  // 75 ticks with the character in progress, 37 of them begun with the carrier on.
  EXPECT_EQ(rig.p.stats.cw_ticks_total, 75u);
  EXPECT_EQ(rig.p.stats.cw_ticks_keyed, 37u);
}

TEST(CwKeyer, CharacterTypedWhileIdleWaitsOutTheGapFirst) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  rig.switch_mode(TxMode::kCw);
  rig.run_ticks(300);
  rig.set_text("T");
  const Mark origin = rig.mark();
  rig.run_ticks(80);
  const std::vector<TickWrite> w = rig.data_writes(origin);
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0], (TickWrite{73, lpt_carrier_byte}));
}

TEST(CwKeyer, CharacterWithoutCodeIsDroppedUnsent) {
  EngineRig rig;
  rig.start();
  rig.set_text("!");
  const Mark origin = rig.switch_mode(TxMode::kCw);
  rig.run_ticks(1);
  EXPECT_STREQ(rig.p.text.tx_text, "");
  EXPECT_EQ(rig.p.text.tx_len, 0);
  rig.run_ticks(50);
  EXPECT_TRUE(rig.data_writes(origin).empty());
  EXPECT_EQ(rig.p.stats.cw_chars_sent, 0u);
  EXPECT_EQ(rig.p.stats.cw_ticks_total, 0u);
}

TEST(CwKeyer, EmptyTextSetsTheRedrawFlagEveryTick) {
  EngineRig rig;
  rig.start();
  rig.switch_mode(TxMode::kCw);
  for (int tick = 0; tick < 3; ++tick) {
    rig.p.text.tx_text_dirty = 0;
    rig.run_ticks(1);
    EXPECT_EQ(rig.p.text.tx_text_dirty, 1);
  }
  EXPECT_EQ(rig.p.text.tx_len, 0);
}

// Clearing the buffer ends the text at its head and leaves the old characters behind the
// terminator: neither transmitter may bring them back.
TEST(TxHead, ClearedTextStaysEmpty) {
  for (const TxMode mode : {TxMode::kHell, TxMode::kCw}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EngineRig rig;
    rig.start();
    rig.set_text("TE");
    rig.p.text.tx_text[0] = '\0';
    rig.p.text.tx_len = 0;
    const Mark origin = rig.switch_mode(mode);
    rig.run_ticks(400);
    for (const TickWrite& w : rig.data_writes(origin)) EXPECT_EQ(w.value, lpt_standby_byte);
    EXPECT_STREQ(rig.p.text.tx_text, "");
    EXPECT_EQ(rig.p.stats.hell_chars_sent + rig.p.stats.cw_chars_sent, 0u);
  }
}

TEST(CwKeyer, SpeedChangeTakesEffectAtTheNextElement) {
  EngineRig rig;
  rig.start();
  rig.set_text("TT");
  const Mark origin = rig.switch_mode(TxMode::kCw);
  rig.run_ticks(50);           // inside the first dash
  rig.p.settings.wpm = 32.0f;  // half the dot
  compute_cw_timing(rig.p);
  ASSERT_EQ(rig.p.timing.cw_dot_ticks, 18);
  rig.run_ticks(250);
  const Runs runs = keying_runs(rig.line_per_tick(origin, 300));
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::pair<bool, int64_t>{true, 109}));
  // Pause after the dash and character gap at the new speed: 3d + 2; then its dash.
  EXPECT_EQ(runs[1], (std::pair<bool, int64_t>{false, 3 * 18 + 2}));
  EXPECT_EQ(runs[2], (std::pair<bool, int64_t>{true, 3 * 18 + 1}));
}

TEST(CwKeyer, ZeroDotTicksGiveOneTickElements) {
  EngineRig rig;
  rig.p.settings.wpm = 1000.0f;
  rig.start();
  ASSERT_EQ(rig.p.timing.cw_dot_ticks, 0);
  rig.set_text("TE");
  const Mark origin = rig.switch_mode(TxMode::kCw);
  rig.run_ticks(8);
  // T: on 1, pause 1, gap 1; E: on 1, ...
  const Runs runs = keying_runs(rig.line_per_tick(origin, 8));
  const Runs expected = {{true, 1}, {false, 2}, {true, 1}, {false, 4}};
  EXPECT_EQ(runs, expected);
}

}  // namespace
}  // namespace torvak::test
