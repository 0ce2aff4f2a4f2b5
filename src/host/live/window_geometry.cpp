// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace torvak {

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

PixelSize window_size_for(PixelSize screen, PixelSize bounds, int panel_width) {
  const PixelSize content{screen.width + panel_width, screen.height};
  if (bounds.width <= 0 || bounds.height <= 0) return content;  // no desktop size known
  const int scale = whole_scale_within(content, bounds);
  if (scale == 0) return fit_within(content, bounds);
  return {content.width * scale, content.height * scale};
}

ScreenPlacement place_screen(PixelSize screen, PixelSize window, int panel_width) {
  const PixelSize content{screen.width + panel_width, screen.height};
  const int scale = whole_scale_within(content, window);
  const PixelSize size = scale > 0 ? PixelSize{content.width * scale, content.height * scale}
                                   : fit_within(content, window);
  // Shrunk, the screen keeps its share of the width.
  const int screen_width = scale > 0 ? screen.width * scale
                                     : static_cast<int>(static_cast<int64_t>(size.width) *
                                                        screen.width / std::max(1, content.width));
  const int x = (window.width - size.width) / 2;
  const int y = (window.height - size.height) / 2;
  ScreenPlacement placement{{x, y, screen_width, size.height}, scale};
  if (panel_width > 0) {
    placement.panel = {x + screen_width, y, size.width - screen_width, size.height};
  }
  return placement;
}

}  // namespace torvak
