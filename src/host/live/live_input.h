// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's keyboard events as BIOS keys for the live host (main thread).
#pragma once

#include <SDL2/SDL_events.h>

#include <vector>

#include "host/formats/key_names.h"
#include "host/live/live_host.h"

namespace torvak {

// Turns key presses and text input into BIOS keys. A press's text input follows the
// press itself, and whether it is kept is decided by the press's own modifiers: by the
// time the text is handled the Alt key may already be up, and Alt+1 would then also
// type a "1".
class KeyInput {
 public:
  // The keys that `event` gives (a key press or text input); none for the rest.
  std::vector<KeyStroke> keys(const SDL_Event& event);

 private:
  bool text_kept_ = true;  // of the last key press
};

// Posts the keys that `event` gives to `host`.
void post_input(const SDL_Event& event, KeyInput& input, LiveHost& host);

}  // namespace torvak
