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

PixelSize window_size_for(PixelSize screen, PixelSize bounds) {
  if (bounds.width <= 0 || bounds.height <= 0) return screen;  // no desktop size known
  const int scale = whole_scale_within(screen, bounds);
  if (scale == 0) return fit_within(screen, bounds);
  return {screen.width * scale, screen.height * scale};
}

ScreenPlacement place_screen(PixelSize screen, PixelSize window) {
  const int scale = whole_scale_within(screen, window);
  const PixelSize size = scale > 0 ? PixelSize{screen.width * scale, screen.height * scale}
                                   : fit_within(screen, window);
  return {
      {(window.width - size.width) / 2, (window.height - size.height) / 2, size.width, size.height},
      scale};
}

}  // namespace torvak
