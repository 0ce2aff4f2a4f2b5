// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/history_strip.h"

#include <algorithm>
#include <utility>

#include "host/formats/png_writer.h"

namespace torvak {

namespace {
// Rows compressed at a time when the strip is written out.
constexpr int kPngRowsRows = 256;
}  // namespace

void HistoryStrip::start_run(int width, int line_rows, const Colours& colours) {
  Run run;
  run.first_row = finished_;
  run.width = std::max(1, width);
  run.colours = colours;
  run.used[0] = true;  // the background, where narrower rows are padded
  runs_.push_back(run);
  line_rows_ = std::max(1, line_rows);
  tail_rows_ = 0;
  // Runs no block holds any more are let go.
  const size_t oldest = blocks_.empty() ? runs_.size() - 1 + dropped_runs_ : blocks_.front().run;
  while (dropped_runs_ < oldest) {
    runs_.pop_front();
    ++dropped_runs_;
  }
}

void HistoryStrip::set_colours(const Colours& colours) {
  if (!runs_.empty()) current().colours = colours;
}

HistoryStrip::Block& HistoryStrip::block_for_next_row() {
  const size_t run = dropped_runs_ + runs_.size() - 1;
  if (!blocks_.empty() && blocks_.back().run == run &&
      blocks_.back().rows < blocks_.back().capacity)
    return blocks_.back();
  const int width = current().width;
  const int capacity = std::max(1, static_cast<int>(kBlockBytes / static_cast<size_t>(width)));
  const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(width);
  // Over the budget the oldest block goes, and its memory serves the new one.
  while (!blocks_.empty() && held_bytes_ + bytes > budget_) {
    held_bytes_ -= blocks_.front().pixels.size();
    spare_ = std::move(blocks_.front().pixels);
    blocks_.pop_front();
  }
  Block block;
  block.first_row = finished_;
  block.run = run;
  block.capacity = capacity;
  block.pixels = std::move(spare_);
  spare_.clear();
  block.pixels.resize(bytes);
  held_bytes_ += bytes;
  blocks_.push_back(std::move(block));
  return blocks_.back();
}

void HistoryStrip::append(std::span<const uint8_t> row) {
  if (runs_.empty()) return;
  Block& block = block_for_next_row();
  Run& run = current();
  const auto width = static_cast<size_t>(run.width);
  uint8_t* to = block.pixels.data() + static_cast<size_t>(block.rows) * width;
  const size_t count = std::min(width, row.size());
  std::copy_n(row.begin(), count, to);
  std::fill(to + count, to + width, uint8_t{0});
  for (size_t x = 0; x < width; ++x) run.used[to[x]] = true;
  ++block.rows;
  ++finished_;
}

void HistoryStrip::set_tail(std::span<const uint8_t> pixels, int rows) {
  if (runs_.empty()) return;
  const auto width = static_cast<size_t>(current().width);
  tail_rows_ = std::clamp(rows, 0, static_cast<int>(pixels.size() / width));
  tail_.assign(pixels.begin(),
               pixels.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(tail_rows_) * width));
  for (const uint8_t value : tail_) current().used[value] = true;
}

int HistoryStrip::width() const {
  int widest = 0;
  for (const Run& run : runs_) widest = std::max(widest, run.width);
  return widest;
}

HistoryStrip::Row HistoryStrip::row(uint64_t row) const {
  if (runs_.empty() || row < first_held() || row >= end()) return {};
  if (row >= finished_) {
    const auto width = static_cast<size_t>(runs_.back().width);
    return {std::span(tail_).subspan(static_cast<size_t>(row - finished_) * width, width),
            &runs_.back().colours};
  }
  // The last block starting at or before the row.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                      [](uint64_t r, const Block& b) { return r < b.first_row; });
  const Block& block = *(after - 1);
  const Run& run = run_of(block.run);
  const auto width = static_cast<size_t>(run.width);
  return {
      std::span(block.pixels).subspan(static_cast<size_t>(row - block.first_row) * width, width),
      &run.colours};
}

bool HistoryStrip::write_png(const std::filesystem::path& path, std::string& error) const {
  const uint64_t first = first_held();
  const uint64_t rows = end() - first;
  const int width = this->width();
  if (rows == 0 || rows > 0x7FFFFFFF || width <= 0) {
    error = "nothing received yet";
    return false;
  }
  // One palette for all runs: the colours their rows (and the tail) use.
  std::vector<std::array<bool, 256>> used(runs_.size());
  for (size_t r = 0; r < runs_.size(); ++r) used[r] = runs_[r].used;
  for (const uint8_t value : tail_) used.back()[value] = true;
  uint32_t palette[256] = {};
  int colours = 0;
  std::vector<std::array<uint8_t, 256>> index_of(runs_.size());
  for (size_t r = 0; r < runs_.size(); ++r) {
    for (size_t value = 0; value < 256; ++value) {
      if (!used[r][value]) continue;
      const uint32_t colour = runs_[r].colours[value];
      const auto known = std::find(palette, palette + colours, colour);
      if (known == palette + colours && colours < 256) palette[colours++] = colour;
      index_of[r][value] = static_cast<uint8_t>(std::min<ptrdiff_t>(known - palette, 255));
    }
  }
  IndexedPngWriter picture;
  if (!picture.open(path.string(), width, static_cast<int>(rows), palette, error)) return false;
  std::vector<uint8_t> band(static_cast<size_t>(width) * kPngRowsRows);
  size_t run = 0;
  for (uint64_t done = 0; done < rows;) {
    const int count = static_cast<int>(std::min<uint64_t>(kPngRowsRows, rows - done));
    for (int i = 0; i < count; ++i) {
      const uint64_t r = first + done + static_cast<uint64_t>(i);
      while (run + 1 < runs_.size() && runs_[run + 1].first_row <= r) ++run;
      const Row shown = this->row(r);
      uint8_t* to = band.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
      std::fill_n(to, width, index_of[run][0]);
      for (size_t x = 0; x < shown.pixels.size(); ++x) to[x] = index_of[run][shown.pixels[x]];
    }
    done += static_cast<uint64_t>(count);
    if (!picture.write_rows(compress_png_rows(band.data(), width, width, count, done == rows),
                            error)) {
      return false;
    }
  }
  return picture.close(error);
}

}  // namespace torvak
