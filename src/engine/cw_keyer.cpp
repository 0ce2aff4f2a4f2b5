// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cw_keyer.h"

#include "engine/line_control.h"
#include "program/program.h"
#include "program/tx_text.h"

namespace torvak {

namespace {

// Dots of the pause between characters; the gap after a character's last pause is
// (cw_spacing - 1) dots.
constexpr int32_t cw_spacing = 3;
constexpr uint8_t kAllElementsSent = 1;

}  // namespace

void compute_cw_timing(Program& p) {
  Timing& t = p.timing;
  t.cw_dot_ticks = static_cast<int32_t>(1200.0 / static_cast<double>(t.tick_ms) /
                                        static_cast<double>(p.settings.wpm));
  t.cw_dash_ticks = 3 * t.cw_dot_ticks;
  t.cw_gap_ticks = (cw_spacing - 1) * t.cw_dot_ticks;
}

void cw_step(Program& p) {
  TxState& tx = p.tx;
  const Timing& timing = p.timing;
  if (tx.cur_symbol == 0) {
    tx.cur_symbol = p.morse.entry[static_cast<uint8_t>(p.text.tx_text[0])];
    if (tx.cur_symbol != 0) {
      ++p.stats.cw_chars_sent;
      hold_tx_head(p);
    } else {
      remove_tx_head(p);  // no Morse code: dropped unsent
    }
  }
  if (tx.cur_symbol == 0) return;

  ++p.stats.cw_ticks_total;
  if (tx.key_down == 1) ++p.stats.cw_ticks_keyed;

  if (tx.cw_element_ticks != 0) {
    --tx.cw_element_ticks;
    return;
  }
  // Only the low words of the lengths are loaded.
  if (tx.cur_symbol == WORD_SPACE) {
    tx.cw_element_ticks = static_cast<uint16_t>(timing.cw_gap_ticks);
    tx.cur_symbol = kAllElementsSent;
  } else if (tx.key_down == 1) {
    set_line_state(p, LineState::kTxStandby);
    tx.cw_element_ticks = static_cast<uint16_t>(timing.cw_dot_ticks);
  } else if (tx.cur_symbol > kAllElementsSent) {
    set_line_state(p, LineState::kTxCarrier);
    tx.cw_element_ticks = static_cast<uint16_t>((tx.cur_symbol & 1) != 0 ? timing.cw_dash_ticks
                                                                         : timing.cw_dot_ticks);
    tx.cur_symbol = static_cast<uint8_t>(tx.cur_symbol >> 1);
  } else {
    tx.cur_symbol = 0;
    tx.cw_element_ticks = static_cast<uint16_t>(timing.cw_gap_ticks);
    release_tx_head(p);
  }
}

}  // namespace torvak
