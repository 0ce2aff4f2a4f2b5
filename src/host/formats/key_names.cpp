// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/formats/key_names.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/key_codes.h"

namespace torvak {

namespace {

// Code page 437 as the screen shows it: the control codes as their glyphs, 0 as a blank.
constexpr std::array<const char*, 256> kCp437 = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};

// Scan codes of the US keyboard's printable keys, shifted or not (0 where none).
constexpr std::array<uint8_t, 128> kPrintableScan = [] {
  std::array<uint8_t, 128> scan{};
  // The two strings pair up by position, the plain and the shifted character of one key, so they
  // must be equally long: only the end of `plain` is tested. '3' and '#', both at index 2, get
  // kDigitRow + 2.
  const auto row = [&scan](const char* plain, const char* shifted, uint8_t first) {
    for (uint8_t i = 0; plain[i] != '\0'; ++i) {
      scan[static_cast<uint8_t>(plain[i])] = static_cast<uint8_t>(first + i);
      scan[static_cast<uint8_t>(shifted[i])] = static_cast<uint8_t>(first + i);
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", bios_scan::kDigitRow);
  row("qwertyuiop[]", "QWERTYUIOP{}", bios_scan::kUpperRow);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", bios_scan::kMiddleRow);
  // The backslash leads this row, so kLowerRow is its scan code and 'z' gets kLowerRow + 1.
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", bios_scan::kLowerRow);
  scan[' '] = bios_scan::kSpace;
  return scan;
}();

// Scan codes of A..Z, which Alt+letter reports.
constexpr uint8_t letter_scan(char upper) { return kPrintableScan[static_cast<uint8_t>(upper)]; }

// The name must be in capitals, since key_by_name compares it with an upper-cased copy.
struct NamedKey {
  const char* name;
  KeyStroke key;
};

// A character of 0 means the key is told by its scan code alone. TAB and SHIFT+TAB share a scan
// code and differ only in the character, as do BACKSPACE and ALT+BACKSPACE.
constexpr NamedKey kNamedKeys[] = {
    {"ESC", {bios_char::kEsc, bios_scan::kEsc}},
    {"ENTER", {bios_char::kEnter, bios_scan::kEnter}},
    {"BACKSPACE", {bios_char::kBackspace, bios_scan::kBackspace}},
    {"TAB", {bios_char::kTab, bios_scan::kTab}},
    {"SHIFT+TAB", {0, bios_scan::kTab}},
    {"SPACE", {bios_char::kSpace, bios_scan::kSpace}},
    {"HOME", {0, bios_scan::kHome}},
    {"END", {0, bios_scan::kEnd}},
    {"UP", {0, bios_scan::kUp}},
    {"DOWN", {0, bios_scan::kDown}},
    {"LEFT", {0, bios_scan::kLeft}},
    {"RIGHT", {0, bios_scan::kRight}},
    {"PGUP", {0, bios_scan::kPgUp}},
    {"PGDN", {0, bios_scan::kPgDn}},
    {"INS", {0, bios_scan::kIns}},
    {"DEL", {0, bios_scan::kDel}},
    {"F11", {0, bios_scan::kF11}},
    {"F12", {0, bios_scan::kF11 + 1}},
    {"ALT+BACKSPACE", {0, bios_scan::kBackspace}},
};

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes from 0x80 up inside the range toupper accepts.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Decodes one UTF-8 character at `pos` (advancing it); nothing for a malformed sequence,
// whose first byte is then skipped.
std::optional<char32_t> next_code_point(std::string_view text, size_t& pos) {
  // `pos` must lie inside the text. It moves on before anything can fail, so a loop over the text
  // always ends.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) return lead;
  // The lead byte's high bits tell how many bytes follow, and the mask keeps its share of the
  // value: é is C3 A9, so one byte follows and cp starts as 3.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // Reads ahead on a copy, so that a broken sequence leaves `pos` just after its lead byte.
  size_t at = pos;
  for (int i = 0; i < extra; ++i, ++at) {
    if (at >= text.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    // Six bits from each following byte: for é, (3 << 6) | 0x29 is 0xE9.
    cp = (cp << 6) | (byte & 0x3Fu);
  }
  pos = at;
  return cp;
}

// The code page 437 byte for a printable character, nothing when it has none.
std::optional<uint8_t> cp437_for(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  // Control codes and 0x7F have no byte here, so a tab or line break in a text yields no key.
  if (cp < 0x80) return std::nullopt;
  // The table holds UTF-8 strings, so the character is encoded again to compare; the zero fill
  // ends the string.
  char utf8[5] = {};
  if (cp < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return std::nullopt;  // code page 437 has nothing beyond the basic plane
  }
  // Searches the upper half only: é matches at 0x82, while ♥, shown for code 3, finds nothing.
  for (int code = 0x80; code < 0x100; ++code) {
    if (std::strcmp(kCp437[static_cast<size_t>(code)], utf8) == 0) {
      return static_cast<uint8_t>(code);
    }
  }
  return std::nullopt;
}

KeyStroke stroke_for(uint8_t code) {
  // Characters beyond ASCII come from the numeric pad (Alt+digits): no scan code.
  return KeyStroke{code, code < 0x80 ? kPrintableScan[code] : uint8_t{0}};
}

}  // namespace

// Tries one ASCII character, the named keys, F1 to F10, ALT+ with one character, and last a single
// UTF-8 character. Names match in either case, but a lone character is taken as typed, since 'a'
// and 'A' are different strokes.
std::optional<KeyStroke> key_by_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string key = upper(name);
  if (name.size() == 1) {
    const auto c = static_cast<uint8_t>(name[0]);
    // A blank is refused here; it goes by the name SPACE.
    if (c > 0x20 && c < 0x7F) return stroke_for(c);
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (key == named.name) return named.key;
  }
  if (key.size() >= 2 && key[0] == 'F' && key.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < key.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(key[i]))) return std::nullopt;
      n = n * 10 + (key[i] - '0');
    }
    // A leading zero is refused, so F01 is no key. F10 gives n = 10 and the scan code kF1 + 9.
    if (key[1] == '0' || n < 1 || n > 10) return std::nullopt;  // F11, F12 are named above
    return KeyStroke{0, static_cast<uint8_t>(bios_scan::kF1 + n - 1)};
  }
  if (key.size() == 5 && key.compare(0, 4, "ALT+") == 0) return alt_key(key[4]);
  // One character given in UTF-8 that code page 437 has (e.g. "é").
  size_t pos = 0;
  // Decodes the name as given, not the upper-cased copy, so the character's own bytes are looked
  // up.
  const std::optional<char32_t> cp = next_code_point(name, pos);
  // The character must be the whole name: one followed by more text is refused.
  if (cp && pos == name.size()) {
    if (const std::optional<uint8_t> code = cp437_for(*cp)) return stroke_for(*code);
  }
  return std::nullopt;
}

// Takes capital letters and digits only; key_by_name passes a character already upper-cased, so
// alt+x works too. The stroke's character is 0.
std::optional<KeyStroke> alt_key(char c) {
  if (c >= 'A' && c <= 'Z') return KeyStroke{0, letter_scan(c)};
  // 0 has a scan code of its own, while 1 to 9 count up from kAlt1: '3' gives kAlt1 + 2.
  if (c == '0') return KeyStroke{0, bios_scan::kAlt0};
  if (c >= '1' && c <= '9') return KeyStroke{0, static_cast<uint8_t>(bios_scan::kAlt1 + (c - '1'))};
  return std::nullopt;
}

// Drops what has no code page 437 byte and goes on with the rest. The result is never longer than
// the input, as each byte put out uses up at least one byte read.
std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = next_code_point(utf8, pos);
    if (!cp) continue;
    if (const std::optional<uint8_t> code = cp437_for(*cp)) {
      out.push_back(static_cast<char>(*code));
    }
  }
  return out;
}

// Converts first, so that each remaining byte is exactly one stroke, in the order of the text.
std::vector<KeyStroke> keys_for_text(std::string_view utf8) {
  const std::string text = utf8_to_cp437(utf8);
  std::vector<KeyStroke> keys;
  keys.reserve(text.size());
  for (const char c : text) keys.push_back(stroke_for(static_cast<uint8_t>(c)));
  return keys;
}

// Any byte is a valid index into the 256 entries, and the view points at a string literal, so it
// stays valid.
std::string_view cp437_to_utf8(uint8_t code) { return kCp437[code]; }

}  // namespace torvak
