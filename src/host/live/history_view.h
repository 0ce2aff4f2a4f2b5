// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history in the window: the strip drawn at a whole factor, its newest rows
// at the bottom and following as they come (from the top down until the view is full).
// The wheel scrolls back a raster line a notch, and forward again until the view
// follows the newest rows once more. A bar at the right edge shows where the view is in
// what is held; scrolled back, a label says how far. The window's thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/live/history_strip.h"
#include "platform/bios_font.h"

namespace torvak {

class HistoryView {
 public:
  // Over the raster's last two columns, which it never draws into.
  static constexpr int kBarWidth = 2;

  HistoryView(const HistoryStrip& strip, const BiosFont& font) : strip_(strip), font_(font) {}

  // Into `pixels` (XRGB, `pitch` pixels a row), `width` x `height`, at factor `scale`.
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height, int scale) const;
  // The same over a picture of the last draw: only the rows from the returned one down
  // (those the strip's tail may have changed; 0: all of them, `height`: none), and the
  // bar.
  int draw_changes(std::span<uint32_t> pixels, int pitch, int width, int height, int scale) const;
  // Wheel notches (+: up, back in time) over a view `height` pixels high at `scale`.
  void scroll(int notches, int height, int scale);
  bool following() const { return !bottom_; }
  const HistoryStrip& strip() const { return strip_; }
  // The strip's rows a view `rows` rows high shows: [top, top + rows), clipped to the
  // strip's end.
  uint64_t top_row(int rows) const;

 private:
  uint64_t bottom(int rows) const;
  void draw_rows(std::span<uint32_t> pixels, int pitch, int width, int height, int scale,
                 int from_y) const;

  const HistoryStrip& strip_;
  const BiosFont& font_;
  std::optional<uint64_t> bottom_;  // scrolled back: the row below the last one shown
  // What the last draw showed.
  struct Drawn {
    uint64_t top = 0;
    uint64_t finished = 0;  // the strip's finished rows then: the tail began there
    int width = 0, height = 0, scale = 0;
    bool following = true;
    bool any = false;
  };
  mutable Drawn drawn_;
};

}  // namespace torvak
