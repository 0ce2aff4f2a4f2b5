// SPDX-License-Identifier: GPL-3.0-or-later
// The Feld-Hell transmitter, tick by tick on the printer port.
#include "engine/hell_tx.h"

#include <gtest/gtest.h>

#include <string>

#include "support/engine_rig.h"

namespace torvak::test {
namespace {

// The data-port writes the transmitter makes for a run of glyph digits, from the
// digit rule alone: the first tick of each symbol writes the first half-dot ("2", "3"
// carrier), the first tick of the second half writes the change ("1" on, "2" off).
std::vector<TickWrite> expected_writes(const std::string& digits, int64_t first_tick,
                                       int64_t ticks_per_symbol) {
  std::vector<TickWrite> out;
  const int64_t half = ticks_per_symbol / 2;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int64_t t = first_tick + static_cast<int64_t>(i) * ticks_per_symbol;
    const char d = digits[i];
    out.push_back({t, d >= '2' ? lpt_carrier_byte : lpt_standby_byte});
    if (d == '1') out.push_back({t + half, lpt_carrier_byte});
    if (d == '2') out.push_back({t + half, lpt_standby_byte});
  }
  return out;
}

std::string glyph_digits(const Program& p, uint8_t code) {
  std::string s = p.glyphs.slot[code];
  return s.substr(0, s.find('E'));
}

TEST(HellTx, LetterEIdleGlyphGapIdle) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  const Mark origin = rig.switch_mode(TxMode::kHell);
  rig.run_ticks(4 * (7 + 35 + 14 + 7));

  const std::string idle(7, '0'), gap(14, '0');
  const std::string digits = idle + glyph_digits(rig.p, 'E') + gap + idle;
  ASSERT_EQ(digits.size(), 63u);
  EXPECT_EQ(rig.data_writes(origin), expected_writes(digits, 1, 4));

  EXPECT_EQ(rig.p.stats.hell_chars_sent, 1u);
  EXPECT_EQ(rig.p.stats.hell_ticks_total, 196u);
  EXPECT_EQ(rig.p.stats.hell_ticks_keyed, 60u);
  EXPECT_STREQ(rig.p.text.tx_text, "");
  EXPECT_EQ(rig.p.text.tx_len, 0);
  EXPECT_EQ(rig.p.tx.cur_symbol, 0);
}

TEST(HellTx, CharacterLeavesTheTextOnTheTickThatFetchesIt) {
  EngineRig rig;
  rig.start();
  rig.set_text("EA");
  rig.switch_mode(TxMode::kHell);
  rig.run_ticks(27);
  EXPECT_STREQ(rig.p.text.tx_text, "EA");
  rig.p.text.tx_text_dirty = 0;
  rig.run_ticks(1);  // last tick of the idle column
  EXPECT_STREQ(rig.p.text.tx_text, "A");
  EXPECT_EQ(rig.p.text.tx_len, 1);
  EXPECT_EQ(rig.p.text.tx_text_dirty, 1);
  EXPECT_EQ(rig.p.tx.cur_symbol, 'E');
}

TEST(HellTx, EveryResolutionKeysHalfDotsOfHalfASymbol) {
  for (int16_t resolution = 1; resolution <= 4; ++resolution) {
    SCOPED_TRACE(resolution);
    EngineRig rig;
    rig.start(resolution);
    rig.set_text("5");  // digits 0 to 3 all occur
    const int64_t tps = 2 * resolution;
    const Mark origin = rig.switch_mode(TxMode::kHell);
    rig.run_ticks(tps * (7 + 49));
    const std::string digits =
        std::string(7, '0') + glyph_digits(rig.p, '5') + std::string(14, '0');
    EXPECT_EQ(rig.data_writes(origin), expected_writes(digits, 1, tps));
    EXPECT_EQ(rig.p.stats.hell_ticks_total, static_cast<uint32_t>(49 * tps));
  }
}

TEST(HellTx, DoubleFiguresSendEachColumnTwice) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  rig.p.tx.double_figs = 1;
  const Mark origin = rig.switch_mode(TxMode::kHell);
  rig.run_ticks(4 * (14 + 70 + 28));

  const std::string e = glyph_digits(rig.p, 'E');
  std::string digits(14, '0');  // the idle column, twice
  for (size_t col = 0; col < 5; ++col) digits += e.substr(col * 7, 7) + e.substr(col * 7, 7);
  digits += std::string(28, '0');
  EXPECT_EQ(rig.data_writes(origin), expected_writes(digits, 1, 4));
  EXPECT_EQ(rig.p.stats.hell_ticks_total, 392u);
  EXPECT_EQ(rig.p.stats.hell_ticks_keyed, 120u);
}

TEST(HellTx, EmptyTextSendsIdleColumnsForever) {
  EngineRig rig;
  rig.start();
  const Mark origin = rig.switch_mode(TxMode::kHell);
  for (int column = 0; column < 3; ++column) {
    rig.p.text.tx_text_dirty = 0;
    rig.run_ticks(28);
    EXPECT_EQ(rig.p.text.tx_text_dirty, 1);  // once per idle column
  }
  for (const TickWrite& w : rig.data_writes(origin)) EXPECT_EQ(w.value, lpt_standby_byte);
  EXPECT_EQ(rig.p.stats.hell_ticks_total, 0u);
  EXPECT_EQ(rig.p.stats.hell_chars_sent, 0u);
}

TEST(HellTx, CharacterWithoutGlyphBecomesOneIdleColumn) {
  EngineRig rig;
  rig.start();
  rig.set_text("~E");
  const Mark origin = rig.switch_mode(TxMode::kHell);
  rig.run_ticks(4 * (7 + 7 + 49));
  const std::string digits = std::string(14, '0') + glyph_digits(rig.p, 'E') + std::string(14, '0');
  EXPECT_EQ(rig.data_writes(origin), expected_writes(digits, 1, 4));
  EXPECT_EQ(rig.p.stats.hell_chars_sent, 1u);
}

TEST(HellTx, SpacesCountAsCharactersButKeyNothing) {
  EngineRig rig;
  rig.start();
  rig.set_text("  ");
  rig.switch_mode(TxMode::kHell);
  rig.run_ticks(4 * (7 + 49 + 49));
  EXPECT_EQ(rig.p.stats.hell_chars_sent, 2u);
  EXPECT_EQ(rig.p.stats.hell_ticks_total, 2u * 196u);
  EXPECT_EQ(rig.p.stats.hell_ticks_keyed, 0u);
}

TEST(HellTx, NarrowGlyphsAreShorter) {
  // Apostrophe: 4 columns; vertical bar: 3 columns; each with the 2-column gap.
  for (const auto& [text, symbols] : {std::pair{"'", 42}, std::pair{"|", 35}}) {
    SCOPED_TRACE(text);
    EngineRig rig;
    rig.start();
    rig.set_text(text);
    rig.switch_mode(TxMode::kHell);
    rig.run_ticks(4 * (7 + symbols + 7));
    EXPECT_EQ(rig.p.stats.hell_ticks_total, static_cast<uint32_t>(4 * symbols));
  }
}

}  // namespace
}  // namespace torvak::test
