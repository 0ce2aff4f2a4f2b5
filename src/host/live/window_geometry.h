// SPDX-License-Identifier: GPL-3.0-or-later
// Where the emulated screen and the dock beside it go in the window. The screen is
// enlarged by a whole factor, so that every pixel stays sharp and square. The dock (the
// waterfall, the receive history and a line of text under them) is laid out in window
// pixels, not enlarged with the screen: it sits to the right of the screen where the
// width allows, else below it.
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

// What the dock holds.
struct DockContent {
  bool waterfall = false;
  int history_width = 0;  // the receive history's own width in pixels; 0: none
  bool empty() const { return !waterfall && history_width <= 0; }
  friend bool operator==(const DockContent&, const DockContent&) = default;
};

// The dock's parts at their smallest, in window pixels.
inline constexpr int kTextLineHeight = 20;
inline constexpr int kWaterfallMinWidth = 256;
inline constexpr int kWaterfallMinHeight = 96;
inline constexpr int kWaterfallMaxHeight = 320;  // beside the screen; the history has the rest
inline constexpr int kHistoryMinHeight = 120;
// A dock below the screen is given at most this much height when the window is sized.
inline constexpr int kDockBelowHeight = 320;

struct WindowLayout {
  PixelRect screen;  // where the screen lands
  int scale = 0;     // its whole factor; 0 where it is shrunk to fit
  bool dock_beside = false;
  // Each empty when absent (and all of them when the window has no room for the dock).
  PixelRect waterfall{};
  PixelRect history{};
  int history_scale = 0;  // the history's own whole factor
  PixelRect text_line{};
  friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// The size a window is given for `screen` and `dock` on a desktop with room for `bounds`:
// the screen at the largest whole factor at which the dock still fits beside or below
// it, or shrunk to fit where even its own size is larger than the desk.
PixelSize window_size_for(PixelSize screen, PixelSize bounds, const DockContent& dock = {});

// The screen and the dock in a window of size `window`: the screen at the largest whole
// factor that leaves the dock its room (the dock then takes the rest of the window),
// else the screen alone, at a whole factor or shrunk.
WindowLayout lay_out_window(PixelSize screen, PixelSize window, const DockContent& dock = {});

}  // namespace torvak
