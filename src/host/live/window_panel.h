// SPDX-License-Identifier: GPL-3.0-or-later
// A part of the window's dock beside the screen (the waterfall, the receive history):
// it draws itself into the rectangle the window gives it and takes the mouse there.
// The window's thread only.
#pragma once

#include <cstdint>
#include <span>

namespace torvak {

class WindowPanel {
 public:
  virtual ~WindowPanel() = default;
  // Into `pixels` (XRGB, `pitch` pixels a row), `width` x `height`.
  virtual void draw(std::span<uint32_t> pixels, int pitch, int width, int height) const = 0;
  // A left click at (x, y) of the panel, `width` x `height`; true when it changed the panel.
  virtual bool click(int /*x*/, int /*y*/, int /*width*/, int /*height*/) { return false; }
  // Wheel notches (+: up) over a panel `height` high; true when it changed the panel.
  virtual bool wheel(int /*notches*/, int /*height*/) { return false; }
};

}  // namespace torvak
