// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/tx_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "program/program.h"
#include "program/text_screen.h"
#include "program/tx_text.h"

namespace torvak {

namespace {

// Alt+A/U/O and the upper-case umlauts as typed become the lower-case umlauts, which the
// Morse table knows.
KeyCode umlaut(KeyCode code) {
  switch (code) {
    case kKeyAltA:
    case bios_char::kCapitalAUmlaut:
      return bios_char::kSmallAUmlaut;
    case kKeyAltU:
    case bios_char::kCapitalUUmlaut:
      return bios_char::kSmallUUmlaut;
    case kKeyAltO:
    case bios_char::kCapitalOUmlaut:
      return bios_char::kSmallOUmlaut;
    default:
      return code;
  }
}

}  // namespace

void ask_message_file(Program& p, KeyCode key) {
  std::memcpy(p.message.message_name, "HELLMSG0.TXT", sizeof "HELLMSG0.TXT");
  if (key >= kKeyAlt1 && key <= kKeyAlt9) {
    p.message.message_name[7] = static_cast<char>('1' + (key - kKeyAlt1));
  }
  p.shell.key_code = kNoKey;
}

void close_message_file(Program& p) {
  if (!p.message.message_open) return;
  p.message.message_name[0] = '\0';
  p.pc.file_close(p.message.message_file);
  p.message.message_file = -1;
  p.message.message_open = 0;
}

void clear_tx_text(Program& p) {
  empty_tx_text(p);
  print_at(p, p.layout.text_row, 8, p.shell.blank_line);
  p.station.status_dirty = 1;
  p.shell.key_code = kNoKey;
  close_message_file(p);
}

void read_message_char(Program& p) {
  p.shell.key_code = kNoKey;
  MessageFeed& m = p.message;
  if (!m.message_open) {
    m.message_file = p.pc.file_open(m.message_name, "rt");
    if (m.message_file < 0) {
      m.message_name[0] = '\0';
      return;
    }
    m.message_open = 1;
  }
  if (p.pc.file_eof(m.message_file)) {
    close_message_file(p);
    return;
  }
  // End of file reads as -1, whose low byte 255 the editor drops; the file is closed on
  // the next call.
  p.shell.key_code = static_cast<int16_t>(p.pc.file_read_byte(m.message_file) & 0xFF);
}

void edit_tx_text(Program& p) {
  TxText& t = p.text;
  if (p.message.message_name[0] != '\0' && t.tx_len < kTxCapacity) read_message_char(p);

  KeyCode& key = p.shell.key_code;
  if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 32);
  key = umlaut(key);

  if (key == kKeyBackspace || key == kKeyDel) {
    remove_tx_tail(p);
    key = kNoKey;
  }

  if (key >= 32 && key <= 179) append_tx_char(p, static_cast<char>(key & 0xFF));

  if (t.tx_text_dirty) {
    t.tx_text_dirty = 0;
    // Trailing spaces cover the cells freed since the last redraw: usually one, but a
    // transmitter may have taken the head as well as a Backspace taking the tail.
    const int16_t len = static_cast<int16_t>(std::strlen(t.tx_text));
    const int blanks = std::max(1, t.tx_shown_len - len);
    std::snprintf(p.shell.line_buf, sizeof p.shell.line_buf, "%s_%*s", t.tx_text, blanks, "");
    t.tx_shown_len = len;
    print_at(p, p.layout.text_row, 8, p.shell.line_buf);
  }
}

}  // namespace torvak
