// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/dirty_region.h"

#include <algorithm>
#include <cstring>

namespace torvak {

DirtyRegion DirtyRegion::whole(int width, int height) {
  DirtyRegion region;
  const int bands = std::min(kDirtyBands, (height + kDirtyBandRows - 1) / kDirtyBandRows);
  for (int b = 0; b < bands; ++b)
    region.bands_[static_cast<size_t>(b)] = {0, static_cast<int16_t>(width)};
  return region;
}

DirtyRegion DirtyRegion::between(const uint32_t* before, const uint32_t* after, int width,
                                 int height) {
  DirtyRegion region;
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  for (int y = 0; y < std::min(height, kLargestScreenHeight); ++y) {
    const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(width);
    const uint32_t* a = before + offset;
    const uint32_t* b = after + offset;
    // Most rows are unchanged: one fast comparison each.
    if (std::memcmp(a, b, row_bytes) == 0) continue;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = width - 1;
    while (a[last] == b[last]) --last;
    region.add(y, first, last + 1);
  }
  return region;
}

void DirtyRegion::add(int row, int first, int end) {
  if (row < 0 || row >= kLargestScreenHeight || end <= first) return;
  Span& span = bands_[static_cast<size_t>(row / kDirtyBandRows)];
  if (span.end <= span.first) {
    span = {static_cast<int16_t>(first), static_cast<int16_t>(end)};
  } else {
    span.first = std::min(span.first, static_cast<int16_t>(first));
    span.end = std::max(span.end, static_cast<int16_t>(end));
  }
}

bool DirtyRegion::empty() const {
  return std::all_of(bands_.begin(), bands_.end(), [](const Span& s) { return s.end <= s.first; });
}

void DirtyRegion::merge(const DirtyRegion& other) {
  for (size_t b = 0; b < bands_.size(); ++b) {
    const Span& theirs = other.bands_[b];
    if (theirs.end <= theirs.first) continue;
    Span& ours = bands_[b];
    if (ours.end <= ours.first) {
      ours = theirs;
    } else {
      ours.first = std::min(ours.first, theirs.first);
      ours.end = std::max(ours.end, theirs.end);
    }
  }
}

size_t DirtyRegion::rects(int height, std::array<PixelRect, kDirtyBands>& out) const {
  size_t count = 0;
  bool open = false;  // out[count - 1] still grows downwards
  for (size_t b = 0; b < bands_.size(); ++b) {
    const Span& span = bands_[b];
    const int top = static_cast<int>(b) * kDirtyBandRows;
    if (span.end <= span.first || top >= height) {
      open = false;
      continue;
    }
    const int rows = std::min(kDirtyBandRows, height - top);
    if (open) {
      PixelRect& r = out[count - 1];
      const int left = std::min(r.x, static_cast<int>(span.first));
      const int right = std::max(r.x + r.width, static_cast<int>(span.end));
      r = {left, r.y, right - left, r.height + rows};
    } else {
      out[count++] = {span.first, top, span.end - span.first, rows};
      open = true;
    }
  }
  return count;
}

}  // namespace torvak
