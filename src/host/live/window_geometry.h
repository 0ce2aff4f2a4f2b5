// SPDX-License-Identifier: GPL-3.0-or-later
// Where the emulated screen goes in the window: enlarged by a whole factor, so that
// every pixel stays sharp and square, centred with black bars around it. A panel
// `panel_width` screen pixels wide may sit to the right of the screen, as tall as it and
// enlarged with it.
#pragma once

#include "host/live/dirty_region.h"

namespace torvak {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// `content` scaled down, aspect kept, to fit `bounds`; unchanged when it fits.
PixelSize fit_within(PixelSize content, PixelSize bounds);

// The largest whole factor by which `content` fits into `bounds`; 0 when even its own
// size does not fit.
int whole_scale_within(PixelSize content, PixelSize bounds);

// The size a window is given for `screen` (and its panel) on a desktop with room for
// `bounds`: enlarged by a whole factor, or shrunk to fit where it is larger than the desk.
PixelSize window_size_for(PixelSize screen, PixelSize bounds, int panel_width = 0);

struct ScreenPlacement {
  PixelRect area;     // where the screen lands in the window
  int scale = 0;      // the whole factor; 0 where the window is smaller than the screen
  PixelRect panel{};  // right of the screen; empty without a panel
  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

// The screen (and its panel) in a window of size `window`: the largest whole factor that
// fits, centred; shrunk with its aspect kept where the window is smaller than them.
ScreenPlacement place_screen(PixelSize screen, PixelSize window, int panel_width = 0);

}  // namespace torvak
