// SPDX-License-Identifier: GPL-3.0-or-later
// What changed between two frames of the screen, in bands of rows: for each band the
// columns from its first to its last changed pixel. The window uploads only these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torvak {

inline constexpr int kLargestScreenWidth = 1024;  // VESA 105h
inline constexpr int kLargestScreenHeight = 768;
inline constexpr int kDirtyBandRows = 16;
inline constexpr int kDirtyBands = kLargestScreenHeight / kDirtyBandRows;

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class DirtyRegion {
 public:
  // Nothing changed.
  DirtyRegion() = default;
  // All of a `width` x `height` screen.
  static DirtyRegion whole(int width, int height);
  // The pixels of `after` that differ from `before`; both `width` x `height`, row by row.
  static DirtyRegion between(const uint32_t* before, const uint32_t* after, int width, int height);

  bool empty() const;
  // Adds columns [first, end) of `row`.
  void add(int row, int first, int end);
  // Adds what `other` covers (frames the window has not shown yet).
  void merge(const DirtyRegion& other);

  // The region as rectangles, neighbouring bands joined; returns how many were written.
  // `height` is the screen's, so that the last band ends with it.
  size_t rects(int height, std::array<PixelRect, kDirtyBands>& out) const;

 private:
  struct Span {
    int16_t first = 0;  // first changed column
    int16_t end = 0;    // one past the last; end <= first: none
  };
  std::array<Span, kDirtyBands> bands_{};
};

}  // namespace torvak
