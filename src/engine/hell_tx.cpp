// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/hell_tx.h"

#include "engine/line_control.h"
#include "program/program.h"
#include "program/tx_text.h"

namespace torvak {

namespace {

constexpr uint8_t kIdleColumn = 0;
constexpr uint8_t kCharacterGap = 1;
constexpr int16_t kDigitsPerColumnPair = 14;
constexpr int16_t kDigitsPerColumn = 7;

bool glyph_empty(const Program& p, uint8_t code) { return p.glyphs.slot[code][0] == '\0'; }

}  // namespace

void hell_step(Program& p) {
  TxState& tx = p.tx;
  const Timing& timing = p.timing;
  if (glyph_empty(p, tx.cur_symbol)) tx.cur_symbol = kIdleColumn;
  const char* glyph = p.glyphs.slot[tx.cur_symbol];
  tx.cur_digit = static_cast<int16_t>(static_cast<uint8_t>(glyph[tx.glyph_pos]));

  // Digit value 2 keys the first (lower) half-dot, value 1 the second (upper) one.
  if (tx.symbol_tick == timing.ticks_per_symbol) {
    if (tx.cur_digit == '0' || tx.cur_digit == '1') {
      set_line_state(p, LineState::kTxStandby);
    } else if (tx.cur_digit == '2' || tx.cur_digit == '3') {
      set_line_state(p, LineState::kTxCarrier);
    }
  }
  if (tx.symbol_tick == timing.half_symbol_ticks) {
    if (tx.cur_digit == '1') {
      set_line_state(p, LineState::kTxCarrier);
    } else if (tx.cur_digit == '2') {
      set_line_state(p, LineState::kTxStandby);
    }
  }

  --tx.symbol_tick;
  if (tx.symbol_tick == 0) {
    tx.symbol_tick = timing.ticks_per_symbol;
    --tx.column_digits_left;
    // Every glyph has whole columns, so the repeat always falls at a column's end.
    if (tx.double_figs == 1 && tx.column_digits_left == kDigitsPerColumn) {
      tx.glyph_pos = static_cast<int16_t>(tx.glyph_pos - kDigitsPerColumn);
    }
    if (tx.column_digits_left == 0) tx.column_digits_left = kDigitsPerColumnPair;
    ++tx.glyph_pos;
    if (glyph[tx.glyph_pos] == 'E') {
      tx.glyph_pos = 0;
      if (tx.cur_symbol > kCharacterGap) {
        tx.cur_symbol = kCharacterGap;
      } else {
        fetch_next_char(p);
      }
    }
  }

  if (tx.cur_symbol > 0) {
    ++p.stats.hell_ticks_total;
    if (tx.key_down == 1) ++p.stats.hell_ticks_keyed;
  }
}

void fetch_next_char(Program& p) {
  TxState& tx = p.tx;
  tx.cur_symbol = static_cast<uint8_t>(p.text.tx_text[0]);
  remove_tx_head(p);
  if (glyph_empty(p, tx.cur_symbol)) tx.cur_symbol = kIdleColumn;
  if (tx.cur_symbol != 0) ++p.stats.hell_chars_sent;
}

}  // namespace torvak
