// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_input.h"

#include "host/live/key_map.h"

namespace torvak {

std::vector<KeyStroke> KeyInput::keys(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& key = event.key.keysym;
    text_kept_ = text_kept(key.mod);
    if (const auto stroke = bios_key(key.scancode, key.sym, key.mod)) return {*stroke};
  } else if (event.type == SDL_TEXTINPUT && text_kept_) {
    return keys_for_text(event.text.text);
  }
  return {};
}

void post_input(const SDL_Event& event, KeyInput& input, LiveHost& host) {
  for (const KeyStroke& stroke : input.keys(event)) host.post_key(stroke);
}

}  // namespace torvak
