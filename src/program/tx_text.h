// SPDX-License-Identifier: GPL-3.0-or-later
// The transmit text: the queue between the operator and the transmitters, and every
// change made to it. The foreground appends and removes at the tail and empties it; the
// tick handler takes characters from the head.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

// Sharing map (foreground: station loop and editor; handler: tick handler and transmitters)
//
//   field          written by                               read by
//   tx_text        foreground at the tail or all of it,     handler (the head), foreground
//   tx_len           interrupts off; handler at the head      (the row, the capacity)
//   tx_text_dirty  both, plain stores; the editor clears it  editor (redraws the row)
//   cw_head_held   handler (CW keyer); foreground, with     handler at a character's end
//                    interrupts off, when it removes the head
//   tx_shown_len   editor only                              editor
//
// Only the functions below change tx_text and tx_len, so each change is made with
// interrupts off where the tick handler could see it half done.
struct TxText {
  char tx_text[69] = {};  // at most 68 characters, head at index 0, NUL-terminated
  int16_t tx_len = 0;
  int16_t tx_text_dirty = 1;
  // 1 while the Morse character in progress is still the head of the text; the editor
  // clears it when it removes that character, so its end removes nothing typed since.
  int16_t cw_head_held = 0;
  // Length of the text as the row last showed it.
  int16_t tx_shown_len = 0;
};

// One less than the array: the terminator needs a slot.
inline constexpr int16_t kTxCapacity = 68;

// Foreground. Each change runs with interrupts off and sets tx_text_dirty.
// Appends one character while there is room; a full text takes nothing.
void append_tx_char(Program& p, char c);
// Removes the last character, if any.
void remove_tx_tail(Program& p);
// Empties the text.
void empty_tx_text(Program& p);

// Tick handler (interrupts already off).
// Moves the text one place towards the front (an empty text stays empty), sets
// tx_text_dirty and counts tx_len down, never below 0.
void remove_tx_head(Program& p);
// The CW keyer starts sending the head: it stays in the text until its end.
void hold_tx_head(Program& p);
// The CW keyer has finished the character it held: removes it if the editor has not
// removed it already, else only asks for a redraw.
void release_tx_head(Program& p);

}  // namespace torvak
