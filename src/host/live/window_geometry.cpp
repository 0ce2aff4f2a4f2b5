// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace torvak {

namespace {

bool has_history(const DockContent& dock) { return dock.history_width > 0; }

// The dock's parts one above the other: the waterfall, the history, the line of text.
int stacked_min_height(const DockContent& dock) {
  return (dock.waterfall ? kWaterfallMinHeight : 0) + (has_history(dock) ? kHistoryMinHeight : 0) +
         kTextLineHeight;
}

int stacked_min_width(const DockContent& dock) {
  return std::max(dock.history_width, dock.waterfall ? kWaterfallMinWidth : 0);
}

// A wide dock below the screen holds the history and the waterfall side by side.
bool side_by_side(const DockContent& dock, int width) {
  return dock.waterfall && has_history(dock) && dock.history_width + kWaterfallMinWidth <= width;
}

// The least height of a dock `width` wide below the screen; -1 when it cannot be so narrow.
int below_min_height(const DockContent& dock, int width) {
  if (stacked_min_width(dock) > width) return -1;
  if (side_by_side(dock, width)) {
    return std::max(kWaterfallMinHeight, kHistoryMinHeight) + kTextLineHeight;
  }
  return stacked_min_height(dock);
}

bool beside_fits(PixelSize screen, int k, PixelSize room, const DockContent& dock) {
  const int height = screen.height * k;
  return screen.width * k + stacked_min_width(dock) <= room.width && height <= room.height &&
         height >= stacked_min_height(dock);
}

bool below_fits(PixelSize screen, int k, PixelSize room, const DockContent& dock) {
  const int needed = below_min_height(dock, room.width);
  return screen.width * k <= room.width && needed >= 0 && screen.height * k + needed <= room.height;
}

// A window for the screen at factor `k` with the dock below it, within `room`: as wide as
// the screen where the dock fits so, else wide enough for the dock's parts side by side;
// {} when neither fits.
PixelSize below_size(PixelSize screen, int k, PixelSize room, const DockContent& dock) {
  const PixelSize size{screen.width * k, screen.height * k};
  const int narrow = std::max(size.width, stacked_min_width(dock));
  for (const int width : {narrow, std::max(narrow, dock.history_width + kWaterfallMinWidth)}) {
    const int least = below_min_height(dock, width);
    if (width > room.width || least < 0 || size.height + least > room.height) continue;
    return {width, size.height + std::clamp(room.height - size.height, least,
                                            std::max(least, kDockBelowHeight))};
  }
  return {};
}

// The history's own factor: as large as its room allows, never larger than the screen's.
int history_scale_in(int room_width, int history_width, int k) {
  if (history_width <= 0) return 0;
  return std::clamp(room_width / history_width, 1, std::max(1, k));
}

// The waterfall, the history and the text line one above the other in `dock`.
void stack(const PixelRect& dock, const DockContent& content, int k, WindowLayout& layout) {
  const int room = dock.height - kTextLineHeight;
  int fall = 0;
  if (content.waterfall) {
    fall = room;
    if (has_history(content)) {
      fall = std::min(std::clamp(room / 3, kWaterfallMinHeight, kWaterfallMaxHeight),
                      room - kHistoryMinHeight);
    }
    layout.waterfall = {dock.x, dock.y, dock.width, fall};
  }
  if (has_history(content)) {
    layout.history = {dock.x, dock.y + fall, dock.width, room - fall};
    layout.history_scale = history_scale_in(dock.width, content.history_width, k);
  }
  layout.text_line = {dock.x, dock.y + room, dock.width, kTextLineHeight};
}

WindowLayout beside(PixelSize screen, int k, PixelSize window, const DockContent& dock) {
  WindowLayout layout;
  layout.scale = k;
  layout.dock_beside = true;
  const PixelSize size{screen.width * k, screen.height * k};
  layout.screen = {0, (window.height - size.height) / 2, size.width, size.height};
  stack({size.width, 0, window.width - size.width, window.height}, dock, k, layout);
  return layout;
}

WindowLayout below(PixelSize screen, int k, PixelSize window, const DockContent& dock) {
  WindowLayout layout;
  layout.scale = k;
  const PixelSize size{screen.width * k, screen.height * k};
  layout.screen = {(window.width - size.width) / 2, 0, size.width, size.height};
  const PixelRect rest{0, size.height, window.width, window.height - size.height};
  if (!side_by_side(dock, rest.width)) {
    stack(rest, dock, k, layout);
    return layout;
  }
  const int room = rest.height - kTextLineHeight;
  const int scale = history_scale_in(rest.width - kWaterfallMinWidth, dock.history_width, k);
  const int history_width = dock.history_width * scale;
  layout.history = {rest.x, rest.y, history_width, room};
  layout.history_scale = scale;
  layout.waterfall = {rest.x + history_width, rest.y, rest.width - history_width, room};
  layout.text_line = {rest.x, rest.y + room, rest.width, kTextLineHeight};
  return layout;
}

}  // namespace

PixelSize fit_within(PixelSize content, PixelSize bounds) {
  if (content.width <= bounds.width && content.height <= bounds.height) return content;
  if (bounds.width <= 0 || bounds.height <= 0) return content;
  // The smaller of the two scales, in integers: width/height x min(bw/w, bh/h).
  if (static_cast<int64_t>(bounds.width) * content.height <=
      static_cast<int64_t>(bounds.height) * content.width) {
    return {bounds.width,
            static_cast<int>(static_cast<int64_t>(content.height) * bounds.width / content.width)};
  }
  return {static_cast<int>(static_cast<int64_t>(content.width) * bounds.height / content.height),
          bounds.height};
}

int whole_scale_within(PixelSize content, PixelSize bounds) {
  if (content.width <= 0 || content.height <= 0) return 0;
  return std::max(0, std::min(bounds.width / content.width, bounds.height / content.height));
}

PixelSize window_size_for(PixelSize screen, PixelSize bounds, const DockContent& dock) {
  if (bounds.width <= 0 || bounds.height <= 0) {
    // No desktop size known: the screen once, the dock beside it.
    if (dock.empty()) return screen;
    return {screen.width + stacked_min_width(dock),
            std::max(screen.height, stacked_min_height(dock))};
  }
  for (int k = whole_scale_within(screen, bounds); k >= 1 && !dock.empty(); --k) {
    const PixelSize size{screen.width * k, screen.height * k};
    if (beside_fits(screen, k, bounds, dock)) {
      const int history =
          dock.history_width * history_scale_in(bounds.width - size.width, dock.history_width, k);
      return {size.width + std::max(stacked_min_width(dock), history), size.height};
    }
    const PixelSize below_window = below_size(screen, k, bounds, dock);
    if (below_window.width > 0) return below_window;
  }
  const int scale = whole_scale_within(screen, bounds);
  if (scale == 0) return fit_within(screen, bounds);
  return {screen.width * scale, screen.height * scale};
}

WindowLayout lay_out_window(PixelSize screen, PixelSize window, const DockContent& dock) {
  for (int k = whole_scale_within(screen, window); k >= 1 && !dock.empty(); --k) {
    if (beside_fits(screen, k, window, dock)) return beside(screen, k, window, dock);
    if (below_fits(screen, k, window, dock)) return below(screen, k, window, dock);
  }
  // No room for the dock: the screen alone, centred.
  WindowLayout layout;
  layout.scale = whole_scale_within(screen, window);
  const PixelSize size = layout.scale > 0
                             ? PixelSize{screen.width * layout.scale, screen.height * layout.scale}
                             : fit_within(screen, window);
  layout.screen = {(window.width - size.width) / 2, (window.height - size.height) / 2, size.width,
                   size.height};
  return layout;
}

}  // namespace torvak
