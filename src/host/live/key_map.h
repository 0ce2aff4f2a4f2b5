// SPDX-License-Identifier: GPL-3.0-or-later
// The computer's keyboard as the BIOS reports it: (character, scan code) pairs.
//
// Extended keys (function and cursor keys, Alt combinations) come from SDL's key
// events; printable characters come only from its text input, turned into code page
// 437 (host/sim/key_names.h), so that every keyboard layout types what it shows.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "host/formats/key_names.h"

namespace torvak {

// The key that a key press gives the BIOS, or nothing when it gives only text (or
// nothing at all). `keycode` is the key's meaning in the current layout, used for
// Alt+letter so that Alt+U is the key labelled U; `mod` the SDL modifier state.
std::optional<KeyStroke> bios_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod);

// Keys the window keeps for itself.
enum class WindowKey { none, picture, full_screen };

// PrintScreen: a picture of the screen; Alt+Enter: full screen on and off.
WindowKey window_key(SDL_Scancode scancode, uint16_t mod);

// Whether text input typed with the modifiers `mod` is kept. With Left Alt held the key
// was an Alt combination (an extended key); AltGr (Right Alt) text is kept.
bool text_kept(uint16_t mod);

}  // namespace torvak
