// SPDX-License-Identifier: GPL-3.0-or-later
// Line states on the printer port, the side tone, the tune carrier and the switches.
#include "engine/line_control.h"

#include <gtest/gtest.h>

#include "shell/settings.h"
#include "support/engine_rig.h"

namespace torvak::test {
namespace {

TEST(LineState, DataBytesAndSpeakerGate) {
  struct Case {
    LineState state;
    int16_t tone_on;
    uint8_t data;
    int16_t key_down;
    bool speaker_written;
    bool sounding;
  };
  const Case cases[] = {
      {LineState::kRx, 0, 0xF9, 0, true, false},
      {LineState::kTxStandby, 0, 0xF5, 0, true, false},
      {LineState::kTxCarrier, 0, 0xF6, 1, false, false},
      {LineState::kRx, 1, 0xF9, 0, true, false},
      {LineState::kTxStandby, 1, 0xF5, 0, true, false},
      {LineState::kTxCarrier, 1, 0xF6, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << " tone " << c.tone_on);
    EngineRig rig;
    rig.p.settings.tone_on = c.tone_on;
    rig.m.ports.clear();
    set_line_state(rig.p, c.state);
    const std::vector<PortWrite>& w = rig.m.ports.writes();
    ASSERT_EQ(w.size(), c.speaker_written ? 2u : 1u);
    // The speaker port before the data byte.
    if (c.speaker_written) {
      EXPECT_EQ(w[0].port, 0x61);
      EXPECT_EQ((w[0].value & 3) == 3, c.sounding);
      EXPECT_EQ(w[0].value & 3, c.sounding ? 3 : 0);
    }
    EXPECT_EQ(w.back().port, kLpt);
    EXPECT_EQ(w.back().value, c.data);
    EXPECT_EQ(rig.p.tx.key_down, c.key_down);
  }
}

TEST(LineState, OtherValuesChangeNothing) {
  EngineRig rig;
  set_line_state(rig.p, LineState::kTxCarrier);
  rig.m.ports.clear();
  for (int16_t state : {int16_t{-1}, int16_t{3}, int16_t{255}}) {
    set_line_state(rig.p, static_cast<LineState>(state));
  }
  EXPECT_TRUE(rig.m.ports.writes().empty());
  EXPECT_EQ(rig.p.tx.key_down, 1);
}

TEST(SwitchToTransmit, StandbyAtOnceThenTheHellTransmitterAfterTheWait) {
  EngineRig rig;
  rig.start();
  rig.m.ports.clear();
  const Mark origin = rig.mark();
  const Mark started = rig.switch_mode(TxMode::kHell);
  EXPECT_EQ(started.tick - origin.tick, 49);  // 100 ms at 2.04 ms
  EXPECT_EQ(rig.p.tx.tx_mode, TxMode::kHell);

  const std::vector<TickWrite> first = rig.data_writes(origin);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (TickWrite{0, lpt_standby_byte}));  // from the foreground, at once

  // Counter 2 for 800 Hz: 1491 = 5D3h.
  const std::vector<PortWrite> mode = rig.m.ports.to_port(0x43);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].value, 0xB6);
  const std::vector<PortWrite> tone = rig.m.ports.to_port(0x42);
  ASSERT_EQ(tone.size(), 2u);
  EXPECT_EQ(tone[0].value, 0xD3);
  EXPECT_EQ(tone[1].value, 0x05);

  // The idle column's first symbol, on the first tick after the wait.
  rig.run_ticks(1);
  const std::vector<TickWrite> next = rig.data_writes(started);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], (TickWrite{1, lpt_standby_byte}));
}

TEST(SwitchToTransmit, WaitAndToneDivisorFollowTheSettings) {
  struct Case {
    int16_t resolution;
    int16_t tone_freq;
    int64_t wait;
    uint16_t divisor;
  };
  const Case cases[] = {
      {1, 800, 24, 1491}, {2, 19, 49, 62799}, {3, 1000, 73, 1193}, {4, 800, 98, 1491}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    EngineRig rig;
    rig.p.settings.tone_freq = c.tone_freq;
    rig.start(c.resolution);
    const Mark origin = rig.mark();
    EXPECT_EQ(rig.switch_mode(TxMode::kCw).tick - origin.tick, c.wait);
    const std::vector<PortWrite> tone = rig.m.ports.to_port(0x42);
    ASSERT_EQ(tone.size(), 2u);
    EXPECT_EQ(tone[0].value, c.divisor & 0xFF);
    EXPECT_EQ(tone[1].value, c.divisor >> 8);
    EXPECT_EQ(rig.m.pc.counter2_divisor(), c.divisor);
  }
}

TEST(SwitchToTransmit, ResetsTheTransmitStateButNotTheText) {
  EngineRig rig;
  rig.start();
  rig.set_text("AB");
  rig.p.tx.glyph_pos = 17;
  rig.p.tx.column_digits_left = 3;
  rig.p.tx.cw_element_ticks = 9;
  rig.p.stats.hell_chars_sent = 5;
  rig.switch_mode(TxMode::kHell);
  EXPECT_EQ(rig.p.tx.glyph_pos, 0);
  EXPECT_EQ(rig.p.tx.symbol_tick, 4);
  EXPECT_EQ(rig.p.tx.column_digits_left, 14);
  EXPECT_EQ(rig.p.tx.cur_symbol, 0);
  EXPECT_EQ(rig.p.tx.cw_element_ticks, 0);
  EXPECT_STREQ(rig.p.text.tx_text, "AB");
  EXPECT_EQ(rig.p.stats.hell_chars_sent, 5u);
}

// The old transmitter keys on through the wait; whatever state it leaves, the new one
// starts from standby and an idle keyer never holds the carrier.
TEST(SwitchToTransmit, FromHellInTheMiddleOfAGlyphToAnIdleKeyer) {
  int left_keyed = 0;
  for (int64_t into_glyph = 0; into_glyph < 4 * 35; into_glyph += 3) {
    SCOPED_TRACE(into_glyph);
    EngineRig rig;
    rig.start();
    rig.set_text("E");
    rig.switch_mode(TxMode::kHell);
    rig.run_ticks(4 * 7 + into_glyph);
    ASSERT_EQ(rig.p.tx.cur_symbol, 'E');
    const Mark started = rig.switch_mode(TxMode::kCw);
    // The line as the CW keyer finds it on its first tick.
    left_keyed += rig.m.pc.lpt_data() == lpt_carrier_byte;
    rig.run_ticks(200);
    EXPECT_EQ(rig.p.tx.key_down, 0);
    EXPECT_EQ(rig.m.pc.lpt_data(), lpt_standby_byte);
    for (const TickWrite& w : rig.data_writes(started)) EXPECT_EQ(w.value, lpt_standby_byte);
  }
  EXPECT_EQ(left_keyed, 0);
}

TEST(Tune, LengthByResolution) {
  const std::pair<int16_t, int16_t> cases[] = {{1, 246}, {2, 491}, {3, 736}, {4, 981}};
  for (const auto& [resolution, ticks] : cases) {
    SCOPED_TRACE(resolution);
    EngineRig rig;
    rig.start(resolution);
    rig.switch_mode(TxMode::kHell);
    start_tune(rig.p);
    EXPECT_EQ(rig.p.tx.tune_ticks, ticks);
  }
}

// The shortest and the longest tick that loading lets through, at both ends of the
// resolutions: counter 0, the 100 ms wait and the one-second tune still fit their words.
TEST(Tune, WaitAndTuneAtTheTickLimitsOfTheSettings) {
  struct Case {
    float symbolrate_ms;  // before loading limits it
    int16_t resolution;
    uint32_t divisor;
    int64_t wait;
    int16_t tune;
  };
  const Case cases[] = {
      {0.0f, 1, 36, 3267, 32680},
      {0.0f, 4, 36, 3267, 32680},
      {1e30f, 1, 65505, 1, 19},
      {1e30f, 4, 65505, 1, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symbolrate_ms << " ms, resolution " << c.resolution);
    EngineRig rig;
    rig.p.settings.symbolrate_ms = c.symbolrate_ms;
    rig.p.settings.resolution = c.resolution;
    limit_settings(rig.p.settings);
    rig.start(c.resolution);
    EXPECT_EQ(rig.m.pc.counter0_divisor(), c.divisor);
    const Mark origin = rig.mark();
    EXPECT_EQ(rig.switch_mode(TxMode::kHell).tick - origin.tick, c.wait);
    const Mark tuned = rig.mark();
    start_tune(rig.p);
    EXPECT_EQ(rig.p.tx.tune_ticks, c.tune);
    rig.run_ticks(c.tune);
    const std::vector<TickWrite> expected = {{0, lpt_carrier_byte}, {c.tune, lpt_standby_byte}};
    EXPECT_EQ(rig.data_writes(tuned), expected);
  }
}

TEST(Tune, CarrierUntilTheCountdownEndsThenTheTransmitterGoesOn) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  rig.switch_mode(TxMode::kHell);
  rig.run_ticks(3);  // inside the idle column: the tune is allowed
  const int16_t glyph_pos = rig.p.tx.glyph_pos;
  const int16_t symbol_tick = rig.p.tx.symbol_tick;
  const Mark origin = rig.mark();
  start_tune(rig.p);
  rig.run_ticks(491);
  const std::vector<TickWrite> w = rig.data_writes(origin);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], (TickWrite{0, lpt_carrier_byte}));
  EXPECT_EQ(w[1], (TickWrite{491, lpt_standby_byte}));
  // The idle column stood still during the tune and goes on from where it was.
  EXPECT_EQ(rig.p.tx.glyph_pos, glyph_pos);
  EXPECT_EQ(rig.p.tx.symbol_tick, symbol_tick);
  EXPECT_STREQ(rig.p.text.tx_text, "E");
}

TEST(Tune, InTheCwGapHoldsTheKeyerWhereItWas) {
  EngineRig rig;
  rig.start();
  rig.set_text("E");
  rig.switch_mode(TxMode::kCw);
  rig.run_ticks(80);  // "E" is sent; 72 ticks of its gap remain to be counted
  const Mark origin = rig.mark();
  start_tune(rig.p);
  rig.run_ticks(491);
  rig.set_text("T");
  rig.run_ticks(80);
  // After the tune the gap is counted down first: the dash starts on the 73rd tick.
  const std::vector<TickWrite> expected = {
      {0, lpt_carrier_byte}, {491, lpt_standby_byte}, {491 + 73, lpt_carrier_byte}};
  EXPECT_EQ(rig.data_writes(origin), expected);
}

TEST(Tune, OnlyBetweenCharactersOfATransmitMode) {
  EngineRig rig;
  rig.start();
  start_tune(rig.p);  // receive
  EXPECT_EQ(rig.p.tx.tune_ticks, 0);
  rig.set_text("E");
  rig.switch_mode(TxMode::kHell);
  rig.run_ticks(29);  // the glyph of "E" is being sent
  ASSERT_EQ(rig.p.tx.cur_symbol, 'E');
  start_tune(rig.p);
  EXPECT_EQ(rig.p.tx.tune_ticks, 0);
}

// The new mode's transmitter waits for the tune that the switch cut short: the carrier
// goes off at once, the countdown runs on through the wait and ends in standby.
TEST(Tune, SwitchToTransmitEndsTheCarrierButNotTheCountdown) {
  EngineRig rig;
  rig.start();
  rig.switch_mode(TxMode::kHell);
  rig.run_ticks(3);
  start_tune(rig.p);
  rig.run_ticks(10);
  rig.set_text("T");
  const Mark origin = rig.mark();
  rig.switch_mode(TxMode::kCw);
  rig.run_ticks(500);
  const std::vector<TickWrite> expected = {
      {0, lpt_standby_byte}, {481, lpt_standby_byte}, {482, lpt_carrier_byte}};
  EXPECT_EQ(rig.data_writes(origin), expected);
}

TEST(Tune, ReceiveEndsItAtOnce) {
  EngineRig rig;
  rig.start();
  rig.switch_mode(TxMode::kCw);
  start_tune(rig.p);
  rig.run_ticks(10);
  const Mark origin = rig.mark();
  rig.switch_mode(TxMode::kReceive);
  EXPECT_EQ(rig.p.tx.tune_ticks, 0);
  EXPECT_EQ(rig.p.tx.tx_mode, TxMode::kReceive);
  rig.run_ticks(2);
  const std::vector<TickWrite> w = rig.data_writes(origin);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], (TickWrite{0, lpt_rx_byte}));
}

// The speaker gate, as (tick, gate bits) of each port 61h write.
std::vector<std::pair<int64_t, uint8_t>> speaker_writes(const EngineRig& rig, Mark origin) {
  std::vector<std::pair<int64_t, uint8_t>> out;
  for (const PortWrite& w : rig.m.ports.to_port(0x61)) {
    if (w.cycles > origin.cycles) out.emplace_back(rig.tick_of(w.cycles, origin.tick), w.value & 3);
  }
  return out;
}

TEST(SideTone, KeysWithTheCarrier) {
  EngineRig rig;
  rig.p.settings.tone_on = 1;
  rig.start();
  rig.set_text("E");
  const Mark origin = rig.switch_mode(TxMode::kCw);
  rig.m.ports.clear();
  rig.run_ticks(40);
  // Dot from tick 1 to 37: the gate opens with the carrier and closes with the standby.
  std::vector<std::pair<int64_t, uint8_t>> speaker;
  for (const PortWrite& w : rig.m.ports.to_port(0x61)) {
    speaker.emplace_back(rig.tick_of(w.cycles, origin.tick), w.value & 3);
  }
  ASSERT_EQ(speaker.size(), 2u);
  EXPECT_EQ(speaker[0], (std::pair<int64_t, uint8_t>{1, 3}));
  EXPECT_EQ(speaker[1], (std::pair<int64_t, uint8_t>{38, 0}));
}

// F6 changes no port: a dash keeps the gate as it found it, the next keying change obeys.
TEST(SideTone, ToggledDuringACarrierTakesEffectAtTheNextChange) {
  struct Case {
    int16_t tone_before;
    std::vector<std::pair<int64_t, uint8_t>> gate;
  };
  // "TT": dashes on ticks 1 to 109 and 220 to 328; F6 on tick 20.
  const Case cases[] = {
      {1, {{1, 3}, {110, 0}, {329, 0}}},
      {0, {{110, 0}, {220, 3}, {329, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone_before);
    EngineRig rig;
    rig.p.settings.tone_on = c.tone_before;
    rig.start();
    rig.set_text("TT");
    const Mark origin = rig.switch_mode(TxMode::kCw);
    rig.run_ticks(20);
    rig.p.settings.tone_on = static_cast<int16_t>(1 - c.tone_before);
    rig.run_ticks(330);
    EXPECT_EQ(speaker_writes(rig, origin), c.gate);
  }
}

}  // namespace
}  // namespace torvak::test
