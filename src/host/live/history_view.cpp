// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/history_view.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/common/pixel_text.h"

namespace torvak {

namespace {
constexpr uint32_t kBarTrack = 0x202020;
constexpr uint32_t kBarThumb = 0x808080;
constexpr uint32_t kLabelBackground = 0x303030;
constexpr uint32_t kLabelText = 0xF0E060;
}  // namespace

uint64_t HistoryView::bottom(int rows) const {
  const uint64_t first = strip_.first_held();
  const uint64_t end = strip_.end();
  if (!bottom_) return end;
  // Held rows may have gone since: the view stays on the oldest still held.
  const uint64_t lowest = std::min(end, first + static_cast<uint64_t>(std::max(rows, 0)));
  return std::clamp(*bottom_, lowest, end);
}

uint64_t HistoryView::top_row(int rows) const {
  const uint64_t first = strip_.first_held();
  const uint64_t last = bottom(rows);
  const auto count = static_cast<uint64_t>(std::max(rows, 0));
  return last - first < count ? first : last - count;
}

void HistoryView::scroll(int notches, int height, int scale) {
  const int rows = height / std::max(1, scale);
  const int64_t step = static_cast<int64_t>(notches) * strip_.line_rows();
  const uint64_t first = strip_.first_held();
  const uint64_t end = strip_.end();
  const auto now = static_cast<int64_t>(bottom(rows));
  const int64_t lowest =
      static_cast<int64_t>(std::min(end, first + static_cast<uint64_t>(std::max(rows, 0))));
  const int64_t wanted = std::max(now - step, lowest);
  if (wanted >= static_cast<int64_t>(end)) {
    bottom_.reset();
  } else {
    bottom_ = static_cast<uint64_t>(wanted);
  }
}

void HistoryView::draw(std::span<uint32_t> pixels, int pitch, int width, int height,
                       int scale) const {
  draw_rows(pixels, pitch, width, height, scale, 0);
}

int HistoryView::draw_changes(std::span<uint32_t> pixels, int pitch, int width, int height,
                              int scale) const {
  const int k = std::max(1, scale);
  const int rows = (height + k - 1) / k;
  const uint64_t top = top_row(rows);
  int from_y = 0;
  if (drawn_.any && drawn_.top == top && drawn_.following == following() && drawn_.width == width &&
      drawn_.height == height && drawn_.scale == scale) {
    // Rows above the tail of the last draw are finished: they stand as drawn.
    const uint64_t tail = std::min(drawn_.finished, strip_.finished());
    from_y =
        tail <= top
            ? 0
            : static_cast<int>(std::min<uint64_t>(tail - top, static_cast<uint64_t>(rows))) * k;
    if (!following()) from_y = std::min(from_y, height - BiosFont::kHeight);  // the label
    from_y = std::clamp(from_y, 0, height);
  }
  draw_rows(pixels, pitch, width, height, scale, from_y);
  return from_y;
}

void HistoryView::draw_rows(std::span<uint32_t> pixels, int pitch, int width, int height, int scale,
                            int from_y) const {
  const int k = std::max(1, scale);
  const int rows = (height + k - 1) / k;
  const uint64_t top = top_row(rows);
  const uint64_t last = bottom(rows);
  drawn_ = {top, strip_.finished(), width, height, scale, following(), true};
  const int strip_width = std::max(0, width - kBarWidth);
  for (int y = from_y; y < height; ++y) {
    uint32_t* out = &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
    const uint64_t r = top + static_cast<uint64_t>(y / k);
    const HistoryStrip::Row row = r < last ? strip_.row(r) : HistoryStrip::Row{};
    // Centred where the view is wider than the strip.
    const int shown = std::min(strip_width, static_cast<int>(row.pixels.size()) * k);
    const int left = (strip_width - shown) / 2;
    std::fill(out, out + left, 0u);
    if (row.colours != nullptr) {
      const HistoryStrip::Colours& colours = *row.colours;
      for (int x = 0; x < shown; ++x)
        out[left + x] = colours[row.pixels[static_cast<size_t>(x / k)]];
    } else {
      std::fill(out + left, out + left + shown, 0u);
    }
    std::fill(out + left + shown, out + strip_width, 0u);
  }
  // The bar: the whole height is what is held, the thumb what is shown.
  if (width < kBarWidth || height <= 0) return;
  const uint64_t held = std::max<uint64_t>(1, strip_.end() - strip_.first_held());
  const auto row_at = [&](uint64_t r) {
    return static_cast<int>((r - strip_.first_held()) * static_cast<uint64_t>(height) / held);
  };
  const int thumb_top = row_at(top);
  const int thumb_bottom = std::max(thumb_top + 1, row_at(last));
  for (int y = 0; y < height; ++y) {
    const uint32_t colour = y >= thumb_top && y < thumb_bottom ? kBarThumb : kBarTrack;
    std::fill_n(&pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) +
                        static_cast<size_t>(strip_width)],
                kBarWidth, colour);
  }
  if (following()) return;
  // Scrolled back: how many lines behind the newest.
  std::array<char, 40> label{};
  const uint64_t behind = (strip_.end() - last) / static_cast<uint64_t>(strip_.line_rows());
  const int length = std::snprintf(label.data(), label.size(), " %llu lines back ",
                                   static_cast<unsigned long long>(behind));
  const std::string_view text(label.data(), static_cast<size_t>(std::max(length, 0)));
  const int label_top = height - BiosFont::kHeight;
  for (int y = std::max(0, label_top); y < height; ++y) {
    std::fill_n(&pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)],
                std::min(strip_width, text_width(text)), kLabelBackground);
  }
  draw_text(pixels, pitch, strip_width, height, 0, label_top, text, font_, kLabelText);
}

}  // namespace torvak
