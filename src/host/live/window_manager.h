// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window manager looks after the window: without one (a bare X server) a
// request for full screen goes unanswered, and the window must cover the display itself.
#pragma once

#include <SDL2/SDL_video.h>

namespace torvak {

// True where a window manager runs, and wherever the video driver is not X11 (its
// windows are managed by the driver itself).
bool window_manager_runs(SDL_Window* window);

}  // namespace torvak
