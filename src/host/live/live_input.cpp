#include "host/live/live_input.h"

#include <SDL2/SDL_keyboard.h>

#include "host/live/key_map.h"
#include "host/sim/key_names.h"

namespace torvak {

void post_input(const SDL_Event& event, LiveHost& host) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& key = event.key.keysym;
    if (const auto stroke = bios_key(key.scancode, key.sym, key.mod)) host.post_key(*stroke);
  } else if (event.type == SDL_TEXTINPUT) {
    if (!text_kept(static_cast<uint16_t>(SDL_GetModState()))) return;
    for (const KeyStroke& stroke : keys_for_text(event.text.text)) host.post_key(stroke);
  }
}

}  // namespace torvak
