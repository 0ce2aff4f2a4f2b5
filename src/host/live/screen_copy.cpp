// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/screen_copy.h"

#include <algorithm>
#include <cstring>

namespace torvak {

ScreenCopy::ScreenCopy() : values_(kLargestFrame) {}

DirtyRegion ScreenCopy::copy(const Pc& pc, Frame& frame, const Frame* last) {
  if (pc.graphics_mode()) return copy_graphics(pc, frame);
  // The text screen is drawn from its characters: copied whole and compared whole
  // (the start menu and the help pages change seldom).
  graphics_ = false;
  frame.row_versions.fill(0);
  pc.snapshot_rgb(frame.pixels);
  frame.width = pc.screen_width();
  frame.height = pc.screen_height();
  if (last == nullptr || last->width != frame.width || last->height != frame.height) {
    return DirtyRegion::whole(frame.width, frame.height);
  }
  return DirtyRegion::between(last->pixels.data(), frame.pixels.data(), frame.width, frame.height);
}

DirtyRegion ScreenCopy::copy_graphics(const Pc& pc, Frame& frame) {
  const int width = pc.screen_width();
  const int height = std::min(pc.screen_height(), kLargestScreenHeight);
  const size_t w = static_cast<size_t>(width);
  uint32_t colours[256];
  pc.pixel_colours(colours);
  // A new mode or palette changes every pixel's colour.
  const bool all = !graphics_ || width != width_ || height != height_ ||
                   std::memcmp(colours, colours_, sizeof colours) != 0;
  DirtyRegion changed;
  if (all) {
    graphics_ = true;
    width_ = width;
    height_ = height;
    std::memcpy(colours_, colours, sizeof colours);
    changed = DirtyRegion::whole(width, height);
  }
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(w * static_cast<size_t>(height));  // reserved: no allocation
  for (int y = 0; y < height; ++y) {
    const size_t at = static_cast<size_t>(y) * w;
    const uint8_t* now = pc.pixel_row(y);
    uint8_t* before = values_.data() + at;
    if (all) {
      std::memcpy(before, now, w);
      row_version_[static_cast<size_t>(y)] = ++version_;
    } else if (std::memcmp(before, now, w) != 0) {
      int first = 0;
      while (before[first] == now[first]) ++first;
      int last = width - 1;
      while (before[last] == now[last]) --last;
      changed.add(y, first, last + 1);
      std::memcpy(before + first, now + first, static_cast<size_t>(last + 1 - first));
      row_version_[static_cast<size_t>(y)] = ++version_;
    }
    uint64_t& held = frame.row_versions[static_cast<size_t>(y)];
    if (held == row_version_[static_cast<size_t>(y)]) continue;
    uint32_t* out = frame.pixels.data() + at;
    for (size_t x = 0; x < w; ++x) out[x] = colours[before[x]];
    held = row_version_[static_cast<size_t>(y)];
  }
  return changed;
}

}  // namespace torvak
