// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/key_map.h"

#include <SDL2/SDL_keycode.h>

#include "platform/key_codes.h"

namespace torvak {

namespace {

constexpr KeyStroke extended(uint8_t scan_code) { return KeyStroke{0, scan_code}; }

// F1..F10 and F11/F12 each have a run of codes for plain, Shift, Ctrl and Alt.
std::optional<KeyStroke> function_key(int index, uint16_t mod) {
  if (index >= 10) {
    const int f = index - 10;  // F11 = 0, F12 = 1
    if (mod & KMOD_ALT) return extended(static_cast<uint8_t>(bios_scan::kAltF11 + f));
    if (mod & KMOD_CTRL) return extended(static_cast<uint8_t>(bios_scan::kCtrlF11 + f));
    if (mod & KMOD_SHIFT) return extended(static_cast<uint8_t>(bios_scan::kShiftF11 + f));
    return extended(static_cast<uint8_t>(bios_scan::kF11 + f));
  }
  if (mod & KMOD_ALT) return extended(static_cast<uint8_t>(bios_scan::kAltF1 + index));
  if (mod & KMOD_CTRL) return extended(static_cast<uint8_t>(bios_scan::kCtrlF1 + index));
  if (mod & KMOD_SHIFT) return extended(static_cast<uint8_t>(bios_scan::kShiftF1 + index));
  return extended(static_cast<uint8_t>(bios_scan::kF1 + index));
}

struct NavKey {
  uint8_t plain;
  uint8_t ctrl;  // 0: the BIOS reports nothing for Ctrl with this key
};

// The cursor block: Shift gives the plain codes; Alt gives nothing (as the BIOS's
// non-enhanced read does), Ctrl a code of its own for some of them.
std::optional<KeyStroke> nav_key(NavKey key, uint16_t mod) {
  if (mod & KMOD_ALT) return std::nullopt;
  if (mod & KMOD_CTRL) {
    if (key.ctrl == 0) return std::nullopt;
    return extended(key.ctrl);
  }
  return extended(key.plain);
}

constexpr NavKey kHome{bios_scan::kHome, bios_scan::kCtrlHome}, kUp{bios_scan::kUp, 0},
    kPgUp{bios_scan::kPgUp, bios_scan::kCtrlPgUp}, kLeft{bios_scan::kLeft, bios_scan::kCtrlLeft},
    kRight{bios_scan::kRight, bios_scan::kCtrlRight}, kEnd{bios_scan::kEnd, bios_scan::kCtrlEnd},
    kDown{bios_scan::kDown, 0}, kPgDn{bios_scan::kPgDn, bios_scan::kCtrlPgDn},
    kIns{bios_scan::kIns, 0}, kDel{bios_scan::kDel, 0};

std::optional<NavKey> nav_of(SDL_Scancode scancode, uint16_t mod) {
  switch (scancode) {
    case SDL_SCANCODE_HOME:
      return kHome;
    case SDL_SCANCODE_UP:
      return kUp;
    case SDL_SCANCODE_PAGEUP:
      return kPgUp;
    case SDL_SCANCODE_LEFT:
      return kLeft;
    case SDL_SCANCODE_RIGHT:
      return kRight;
    case SDL_SCANCODE_END:
      return kEnd;
    case SDL_SCANCODE_DOWN:
      return kDown;
    case SDL_SCANCODE_PAGEDOWN:
      return kPgDn;
    case SDL_SCANCODE_INSERT:
      return kIns;
    case SDL_SCANCODE_DELETE:
      return kDel;
    default:
      break;
  }
  // The keypad is a cursor block while Num Lock is off; with it on it types digits.
  if (mod & KMOD_NUM) return std::nullopt;
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return kHome;
    case SDL_SCANCODE_KP_8:
      return kUp;
    case SDL_SCANCODE_KP_9:
      return kPgUp;
    case SDL_SCANCODE_KP_4:
      return kLeft;
    case SDL_SCANCODE_KP_6:
      return kRight;
    case SDL_SCANCODE_KP_1:
      return kEnd;
    case SDL_SCANCODE_KP_2:
      return kDown;
    case SDL_SCANCODE_KP_3:
      return kPgDn;
    case SDL_SCANCODE_KP_0:
      return kIns;
    case SDL_SCANCODE_KP_PERIOD:
      return kDel;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyStroke> bios_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return function_key(scancode - SDL_SCANCODE_F1, mod);
  }
  if (scancode == SDL_SCANCODE_F11) return function_key(10, mod);
  if (scancode == SDL_SCANCODE_F12) return function_key(11, mod);
  if (const auto nav = nav_of(scancode, mod)) return nav_key(*nav, mod);

  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return std::nullopt;
      return KeyStroke{ctrl ? bios_char::kCtrlEnter : bios_char::kEnter, bios_scan::kEnter};
    case SDL_SCANCODE_ESCAPE:
      if (alt) return std::nullopt;
      return KeyStroke{bios_char::kEsc, bios_scan::kEsc};
    case SDL_SCANCODE_BACKSPACE:
      if (alt) return extended(bios_scan::kBackspace);
      return KeyStroke{ctrl ? bios_char::kCtrlBackspace : bios_char::kBackspace,
                       bios_scan::kBackspace};
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return std::nullopt;
      if (mod & KMOD_SHIFT) return extended(bios_scan::kTab);
      return KeyStroke{bios_char::kTab, bios_scan::kTab};
    default:
      break;
  }

  // Alt combinations are Left Alt's; Right Alt is AltGr and types text.
  if (mod & KMOD_LALT) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
      return alt_key(static_cast<char>('A' + (keycode - SDLK_a)));
    }
    // The digit row by position: layouts that need Shift for digits still give Alt+1.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
      return alt_key(static_cast<char>('1' + (scancode - SDL_SCANCODE_1)));
    }
    if (scancode == SDL_SCANCODE_0) return alt_key('0');
  }
  return std::nullopt;
}

WindowKey window_key(SDL_Scancode scancode, uint16_t mod) {
  if (scancode == SDL_SCANCODE_PRINTSCREEN) return WindowKey::picture;
  if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
    return WindowKey::full_screen;
  }
  return WindowKey::none;
}

bool text_kept(uint16_t mod) { return (mod & KMOD_LALT) == 0; }

}  // namespace torvak
