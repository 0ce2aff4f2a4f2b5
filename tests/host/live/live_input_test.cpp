// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace torvak {
namespace {

SDL_Event key_down(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
  return event;
}

// The text of a press is judged by the press's modifiers, not by the modifier state
// when the text is handled (here none: SDL is not even running, as after an Alt key
// let go before the text event was taken).
TEST(KeyInput, TextOfAnAltPressIsDroppedTextOfOtherPressesKept) {
  using Keys = std::vector<KeyStroke>;
  KeyInput input;
  const Keys none;
  EXPECT_EQ(input.keys(key_down(SDL_SCANCODE_1, SDLK_1, KMOD_LALT)), (Keys{KeyStroke{0, 0x78}}));
  EXPECT_EQ(input.keys(text("1")), none);
  EXPECT_EQ(input.keys(key_down(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT)), (Keys{KeyStroke{0, 0x10}}));
  EXPECT_EQ(input.keys(text("q")), none);

  EXPECT_EQ(input.keys(key_down(SDL_SCANCODE_Q, SDLK_q, KMOD_NONE)), none);
  EXPECT_EQ(input.keys(text("q")), keys_for_text("q"));
  EXPECT_EQ(input.keys(key_down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT)), none);
  EXPECT_EQ(input.keys(text("@")), keys_for_text("@"));
}

}  // namespace
}  // namespace torvak
