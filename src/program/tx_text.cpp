// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/tx_text.h"

#include "program/program.h"

namespace torvak {

void append_tx_char(Program& p, char c) {
  TxText& t = p.text;
  if (t.tx_len >= kTxCapacity) return;
  p.pc.cli();
  t.tx_text[t.tx_len] = c;
  ++t.tx_len;
  t.tx_text[t.tx_len] = '\0';
  p.pc.sti();
  t.tx_text_dirty = 1;
}

void remove_tx_tail(Program& p) {
  TxText& t = p.text;
  if (t.tx_len <= 0) return;
  p.pc.cli();
  --t.tx_len;
  t.tx_text[t.tx_len] = '\0';
  // The last character was the head: a Morse character in progress no longer owns it.
  if (t.tx_len == 0) t.cw_head_held = 0;
  p.pc.sti();
  t.tx_text_dirty = 1;
}

void empty_tx_text(Program& p) {
  TxText& t = p.text;
  p.pc.cli();
  t.tx_text[0] = '\0';
  t.tx_len = 0;
  t.cw_head_held = 0;
  p.pc.sti();
  t.tx_text_dirty = 1;
}

void remove_tx_head(Program& p) {
  TxText& t = p.text;
  constexpr int kSize = static_cast<int>(sizeof(t.tx_text));
  // Up to and including the terminator; the last slot keeps a terminator even if the
  // buffer was ever left without one. An empty text is left alone: emptying ends it at
  // the head, and the old characters behind that terminator must not move up.
  if (t.tx_text[0] != '\0') {
    for (int i = 0; i + 1 < kSize; ++i) {
      t.tx_text[i] = t.tx_text[i + 1];
      if (t.tx_text[i] == '\0') break;
    }
  }
  t.tx_text[kSize - 1] = '\0';
  t.tx_text_dirty = 1;
  if (t.tx_len > 0) --t.tx_len;
}

void hold_tx_head(Program& p) { p.text.cw_head_held = 1; }

void release_tx_head(Program& p) {
  TxText& t = p.text;
  if (t.cw_head_held != 0) {
    remove_tx_head(p);
  } else {
    t.tx_text_dirty = 1;
  }
  t.cw_head_held = 0;
}

}  // namespace torvak
