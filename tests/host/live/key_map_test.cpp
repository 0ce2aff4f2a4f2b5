// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/key_map.h"

#include <gtest/gtest.h>

#include <optional>

namespace torvak {
namespace {

// Checks how key presses are divided between the emulated program and the window. One table gives
// bios_key a physical key, the layout's label for it and the modifiers, and expects either a BIOS
// key or nothing. The other tests cover text_kept, which decides from the modifiers whether typed
// text counts, and window_key, which picks out the keys the window handles itself. The three
// belong together: a press that yields a BIOS key should not also arrive as text.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  uint16_t mod;
  std::optional<KeyStroke> expected;
};

// Num Lock is a state that stays in the modifier bits of every press while it is on, so keys it
// has no bearing on, such as F1 and keypad Enter, must give the same result with it.
constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kNum = KMOD_NUM;

// Each KeyStroke holds the character first, 0 if there is none, then the scan code: Tab is 0x09
// with 0x0F, and Shift+Tab keeps 0x0F but has no character. F1 to F10 run from 0x3B to 0x44, while
// F11 and F12 stand apart at 0x85 and 0x86. Alt with the digit row counts from 0x78 for 1, so 9
// gives 0x78 + 8 = 0x80, and 0 follows at 0x81. Letters go by keycode and digits by scancode,
// which the AZERTY rows tell apart.
const KeyCase kCases[] = {
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, KeyStroke{0, 0x3B}},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, KeyStroke{0, 0x44}},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, KeyStroke{0, 0x85}},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, kNone, KeyStroke{0, 0x86}},
    {"F1 with Num Lock", SDL_SCANCODE_F1, SDLK_F1, kNum, KeyStroke{0, 0x3B}},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, KeyStroke{0, 0x54}},
    {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RCTRL, KeyStroke{0, 0x67}},
    {"Alt+F2", SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT, KeyStroke{0, 0x69}},
    {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT, KeyStroke{0, 0x88}},
    {"Alt+F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_LALT, KeyStroke{0, 0x8B}},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, KeyStroke{0, 0x47}},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, KeyStroke{0, 0x48}},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, KeyStroke{0, 0x49}},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, KeyStroke{0, 0x4B}},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, KeyStroke{0, 0x4D}},
    {"End", SDL_SCANCODE_END, SDLK_END, kNone, KeyStroke{0, 0x4F}},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, KeyStroke{0, 0x50}},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, KeyStroke{0, 0x51}},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, KeyStroke{0, 0x52}},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, KeyStroke{0, 0x53}},
    {"Shift+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LSHIFT, KeyStroke{0, 0x50}},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, KeyStroke{0, 0x77}},
    {"Ctrl+Up: none", SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL, std::nullopt},
    {"Alt+Up: none", SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT, std::nullopt},
    {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, KeyStroke{0, 0x48}},
    {"keypad . without Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone,
     KeyStroke{0, 0x53}},
    {"keypad 8 with Num Lock types", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, std::nullopt},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, KeyStroke{0x0D, 0x1C}},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum, KeyStroke{0x0D, 0x1C}},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, KeyStroke{0x1B, 0x01}},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, KeyStroke{0x08, 0x0E}},
    {"Alt+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT, KeyStroke{0, 0x0E}},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, KeyStroke{0x09, 0x0F}},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, KeyStroke{0, 0x0F}},
    {"Alt+A", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, KeyStroke{0, 0x1E}},
    {"Alt+U", SDL_SCANCODE_U, SDLK_u, KMOD_LALT, KeyStroke{0, 0x16}},
    {"Alt+O", SDL_SCANCODE_O, SDLK_o, KMOD_LALT, KeyStroke{0, 0x18}},
    {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LALT, KeyStroke{0, 0x10}},
    {"Alt+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LALT, KeyStroke{0, 0x2C}},
    {"Alt+Shift+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT | KMOD_LSHIFT, KeyStroke{0, 0x32}},
    // The letter as the layout labels it: on AZERTY the key in Q's place is A.
    {"Alt+A on AZERTY", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, KeyStroke{0, 0x1E}},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, KeyStroke{0, 0x78}},
    {"Alt+9", SDL_SCANCODE_9, SDLK_9, KMOD_LALT, KeyStroke{0, 0x80}},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, KeyStroke{0, 0x81}},
    // The digit row by position: on AZERTY the key gives "&" unshifted.
    {"Alt+1 on AZERTY", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_LALT, KeyStroke{0, 0x78}},
    {"AltGr+Q types text", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, std::nullopt},
    {"AltGr+7 types text", SDL_SCANCODE_7, SDLK_7, KMOD_RALT | KMOD_MODE, std::nullopt},
    {"a types text", SDL_SCANCODE_A, SDLK_a, kNone, std::nullopt},
    {"space types text", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, std::nullopt},
    {"a modifier alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, std::nullopt},
};

// The comparison is between optionals, so a row with std::nullopt fails if any key at all comes
// back.
TEST(KeyMap, GivesTheBiosKeyOfEachKeyPress) {
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(bios_key(c.scancode, c.keycode, c.mod), c.expected) << c.what;
  }
}

TEST(KeyMap, DropsTextTypedWithLeftAltKeepsAltGrText) {
  EXPECT_TRUE(text_kept(KMOD_NONE));
  EXPECT_TRUE(text_kept(KMOD_LSHIFT | KMOD_CAPS));
  // AltGr can show up as right Alt or as KMOD_MODE, and either one alone must keep the text, since
  // layouts use it to type characters.
  EXPECT_TRUE(text_kept(KMOD_RALT));
  EXPECT_TRUE(text_kept(KMOD_MODE));
  // Left Alt with a letter or digit already gives a BIOS key, such as 0 with 0x1E for Alt+A.
  // Keeping the text too would hand the program a second key for one press.
  EXPECT_FALSE(text_kept(KMOD_LALT));
  EXPECT_FALSE(text_kept(KMOD_LALT | KMOD_LSHIFT));
}

// The window's own keys, which the program never sees; Enter alone stays the program's.
TEST(KeyMap, KeepsPrintScreenAndAltEnterForTheWindow) {
  // There is no keycode here, as window_key goes by the physical key and the modifiers alone.
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    uint16_t mod;
    WindowKey expected;
  } cases[] = {
      {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, kNone, WindowKey::picture},
      {"Shift+PrintScreen", SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, WindowKey::picture},
      {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, WindowKey::full_screen},
      {"AltGr+Enter", SDL_SCANCODE_RETURN, KMOD_RALT, WindowKey::full_screen},
      {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LALT | kNum, WindowKey::full_screen},
      {"Enter", SDL_SCANCODE_RETURN, kNone, WindowKey::none},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, WindowKey::none},
      {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, WindowKey::none},
      {"F12", SDL_SCANCODE_F12, kNone, WindowKey::none},
  };
  // Either Alt key makes Enter the window's, unlike in bios_key, where right Alt with a letter or
  // digit gives nothing. Alt+1 and F12 must come back as none because they are BIOS keys for the
  // program, 0x78 and 0x86 in the table above.
  for (const Case& c : cases) EXPECT_EQ(window_key(c.scancode, c.mod), c.expected) << c.what;
}

}  // namespace
}  // namespace torvak
