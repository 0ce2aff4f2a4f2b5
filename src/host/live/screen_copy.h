// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated screen copied into frames for the window, at the least cost: in graphics
// modes only the rows whose pixel values changed are compared in full and converted to
// colour, and a frame that was away (with the window) gets just the rows it missed.
// Program thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/live/dirty_region.h"
#include "host/live/frame_exchange.h"
#include "platform/pc.h"

namespace torvak {

class ScreenCopy {
 public:
  ScreenCopy();

  // Brings `frame` up to the screen now and returns what changed since the previous
  // copy; `last` is the frame published last (text mode compares with it; nullptr:
  // none yet).
  DirtyRegion copy(const Pc& pc, Frame& frame, const Frame* last);

 private:
  DirtyRegion copy_graphics(const Pc& pc, Frame& frame);

  // The graphics screen at the previous copy: its pixel values and colours, and for
  // each row the version last seen (frames hold the version of each row they show).
  bool graphics_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> values_;
  uint32_t colours_[256] = {};
  std::array<uint64_t, kLargestScreenHeight> row_version_{};
  uint64_t version_ = 0;
};

}  // namespace torvak
