// SPDX-License-Identifier: GPL-3.0-or-later
// Keys by name as the headless script spells them, and typed text as key strokes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvak {

struct KeyStroke {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan_code = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A single printable character, or ESC, ENTER, BACKSPACE, TAB, SHIFT+TAB, SPACE, HOME, END,
// UP, DOWN, LEFT, RIGHT, PGUP, PGDN, INS, DEL, F1..F12, ALT+A..ALT+Z, ALT+0..ALT+9,
// ALT+BACKSPACE. Nothing for an unknown name.
std::optional<KeyStroke> key_by_name(std::string_view name);

// The extended key that Alt gives with the letter A..Z or the digit 0..9 (upper-case
// letters); nothing for any other character.
std::optional<KeyStroke> alt_key(char c);

// UTF-8 text in code page 437 (a character that code page 437 lacks is skipped; so are
// control characters).
std::string utf8_to_cp437(std::string_view utf8);

// UTF-8 text as the key strokes that type it in code page 437 (a character that code page
// 437 lacks is skipped).
std::vector<KeyStroke> keys_for_text(std::string_view utf8);

// One UTF-8 character for a code page 437 byte (for screen dumps).
std::string_view cp437_to_utf8(uint8_t code);

}  // namespace torvak
