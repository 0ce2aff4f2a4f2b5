// SDL's keyboard events as BIOS keys for the live host (main thread).
#pragma once

#include <SDL2/SDL_events.h>

#include "host/live/live_host.h"

namespace torvak {

// Posts the keys that `event` gives (a key press or text input); ignores the rest.
void post_input(const SDL_Event& event, LiveHost& host);

}  // namespace torvak
