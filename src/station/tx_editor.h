// SPDX-License-Identifier: GPL-3.0-or-later
// The transmit-text editor (typed keys, Backspace, HOME, the text row) and the message
// files HELLMSG0.TXT..HELLMSG9.TXT that feed it; the text itself is program/tx_text.h.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace torvak {

struct Program;

void edit_tx_text(Program& p);
void read_message_char(Program& p);
// Alt+0..Alt+9.
void ask_message_file(Program& p, KeyCode key);
// HOME: empty the text and stop a message file.
void clear_tx_text(Program& p);
void close_message_file(Program& p);

}  // namespace torvak
