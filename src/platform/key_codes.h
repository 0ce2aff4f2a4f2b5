// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as the BIOS keyboard services report them, and as the program compares them.
//
// The BIOS gives every key as a (character, scan code) pair. An extended key (function
// and cursor keys, Alt combinations) has character 0 and is told by its scan code alone.
// The program folds a pair into one KeyCode (poll_key): 0 for no key, the character of an
// ordinary key, or 128 + the scan code of an extended key. The hosts take the pairs they
// put into the keyboard buffer from here too, so each code is written down once.
#pragma once

#include <cstdint>

namespace torvak {

// Characters of the ordinary keys that print no glyph.
namespace bios_char {
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kCtrlEnter = 0x0A;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kCtrlBackspace = 0x7F;
// The umlauts in code page 437, as a German keyboard or Alt and the keypad type them.
inline constexpr uint8_t kSmallUUmlaut = 0x81;
inline constexpr uint8_t kSmallAUmlaut = 0x84;
inline constexpr uint8_t kCapitalAUmlaut = 0x8E;
inline constexpr uint8_t kSmallOUmlaut = 0x94;
inline constexpr uint8_t kCapitalOUmlaut = 0x99;
inline constexpr uint8_t kCapitalUUmlaut = 0x9A;
}  // namespace bios_char

// Scan codes of the US keyboard. A row or run of keys is given by its first code; the
// others follow one by one.
namespace bios_scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kDigitRow = 0x02;  // 1 2 3 4 5 6 7 8 9 0 - =
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kUpperRow = 0x10;  // Q W E R T Y U I O P [ ]
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kMiddleRow = 0x1E;  // A S D F G H J K L ; ' `
inline constexpr uint8_t kLowerRow = 0x2B;   // \ Z X C V B N M , . /
inline constexpr uint8_t kSpace = 0x39;
// Alt with a letter reports the letter key's own scan code.
inline constexpr uint8_t kU = kUpperRow + 6;
inline constexpr uint8_t kO = kUpperRow + 8;
inline constexpr uint8_t kA = kMiddleRow;

inline constexpr uint8_t kF1 = 0x3B;  // F1..F10
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kShiftF1 = 0x54;  // Shift+F1..F10
inline constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl+F1..F10
inline constexpr uint8_t kAltF1 = 0x68;    // Alt+F1..F10
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kAlt1 = 0x78;  // Alt+1..Alt+9
inline constexpr uint8_t kAlt0 = 0x81;
inline constexpr uint8_t kCtrlPgUp = 0x84;
inline constexpr uint8_t kF11 = 0x85;  // F11, F12
inline constexpr uint8_t kShiftF11 = 0x87;
inline constexpr uint8_t kCtrlF11 = 0x89;
inline constexpr uint8_t kAltF11 = 0x8B;
}  // namespace bios_scan

// Signed 16 bits: 0, a character, or 128 + a scan code.
using KeyCode = int16_t;

constexpr KeyCode extended_key(uint8_t scan_code) { return static_cast<KeyCode>(128 + scan_code); }

inline constexpr KeyCode kNoKey = 0;
inline constexpr KeyCode kKeyBackspace = bios_char::kBackspace;
inline constexpr KeyCode kKeyEnter = bios_char::kEnter;
inline constexpr KeyCode kKeyEsc = bios_char::kEsc;

inline constexpr KeyCode kKeyF1 = extended_key(bios_scan::kF1);
inline constexpr KeyCode kKeyF2 = extended_key(bios_scan::kF1 + 1);
inline constexpr KeyCode kKeyF3 = extended_key(bios_scan::kF1 + 2);
inline constexpr KeyCode kKeyF4 = extended_key(bios_scan::kF1 + 3);
inline constexpr KeyCode kKeyF5 = extended_key(bios_scan::kF1 + 4);
inline constexpr KeyCode kKeyF6 = extended_key(bios_scan::kF1 + 5);
inline constexpr KeyCode kKeyF7 = extended_key(bios_scan::kF1 + 6);
inline constexpr KeyCode kKeyF8 = extended_key(bios_scan::kF1 + 7);
inline constexpr KeyCode kKeyF9 = extended_key(bios_scan::kF1 + 8);
inline constexpr KeyCode kKeyF10 = extended_key(bios_scan::kF1 + 9);
inline constexpr KeyCode kKeyF11 = extended_key(bios_scan::kF11);
inline constexpr KeyCode kKeyF12 = extended_key(bios_scan::kF11 + 1);

inline constexpr KeyCode kKeyHome = extended_key(bios_scan::kHome);
inline constexpr KeyCode kKeyUp = extended_key(bios_scan::kUp);
inline constexpr KeyCode kKeyPgUp = extended_key(bios_scan::kPgUp);
inline constexpr KeyCode kKeyDown = extended_key(bios_scan::kDown);
inline constexpr KeyCode kKeyPgDn = extended_key(bios_scan::kPgDn);
inline constexpr KeyCode kKeyDel = extended_key(bios_scan::kDel);

// Alt+A, Alt+O and Alt+U type the umlauts.
inline constexpr KeyCode kKeyAltA = extended_key(bios_scan::kA);
inline constexpr KeyCode kKeyAltO = extended_key(bios_scan::kO);
inline constexpr KeyCode kKeyAltU = extended_key(bios_scan::kU);
// Alt+1..Alt+9, then Alt+0, pick a message file.
inline constexpr KeyCode kKeyAlt1 = extended_key(bios_scan::kAlt1);
inline constexpr KeyCode kKeyAlt9 = extended_key(bios_scan::kAlt1 + 8);
inline constexpr KeyCode kKeyAlt0 = extended_key(bios_scan::kAlt0);

}  // namespace torvak
