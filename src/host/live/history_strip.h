// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history: everything the station's raster drew this session, as one strip
// of pixel rows downwards, the way a render of a capture draws it. The rows a raster line
// has finished are kept; below them, the lines still being drawn are shown as they stand
// (the tail), replaced at each update. A station run that starts anew starts a run of
// its own (its width and colours may differ).
//
// Memory is bounded: the finished rows are kept in blocks of up to kBlockBytes, at most
// kBudgetBytes of them; the oldest block goes first. The window's thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace torvak {

class HistoryStrip {
 public:
  static constexpr size_t kBudgetBytes = size_t{48} << 20;
  static constexpr size_t kBlockBytes = size_t{256} << 10;
  using Colours = std::array<uint32_t, 256>;

  explicit HistoryStrip(size_t budget_bytes = kBudgetBytes) : budget_(budget_bytes) {}

  // A new run of rows `width` pixels wide whose pixel values show `colours`; a raster
  // line is `line_rows` rows high (the wheel scrolls by lines). Ends the tail.
  void start_run(int width, int line_rows, const Colours& colours);
  // The current run's colours change (the program's palette did).
  void set_colours(const Colours& colours);
  // One finished row of the current run (its width of pixel values).
  void append(std::span<const uint8_t> row);
  // The rows below the finished ones as they stand: `rows` rows of the run's width.
  void set_tail(std::span<const uint8_t> pixels, int rows);

  // Rows ever finished, and the first still held (older ones were dropped).
  uint64_t finished() const { return finished_; }
  uint64_t first_held() const { return blocks_.empty() ? finished_ : blocks_.front().first_row; }
  // Rows shown: held, finished and the tail.
  uint64_t end() const { return finished_ + static_cast<uint64_t>(tail_rows_); }
  int tail_rows() const { return tail_rows_; }
  // The widest run held, and the current run's width and line height.
  int width() const;
  int line_rows() const { return line_rows_; }
  size_t held_bytes() const { return held_bytes_; }

  // Row `row` (first_held() <= row < end()) as pixel values and their colours; an empty
  // span for a row not held.
  struct Row {
    std::span<const uint8_t> pixels;
    const Colours* colours = nullptr;
  };
  Row row(uint64_t row) const;

  // Writes the rows held as a PNG at `path`, through a temporary name (width(), runs
  // narrower than it padded with their background); false with the reason in `error`.
  bool write_png(const std::filesystem::path& path, std::string& error) const;

 private:
  struct Run {
    uint64_t first_row = 0;
    int width = 0;
    Colours colours{};
    std::array<bool, 256> used{};  // the pixel values its rows hold
  };
  struct Block {
    uint64_t first_row = 0;
    size_t run = 0;  // in runs_, counted from the session's first run
    int rows = 0;
    int capacity = 0;
    std::vector<uint8_t> pixels;
  };
  const Run& run_of(size_t index) const { return runs_[index - dropped_runs_]; }
  Run& current() { return runs_.back(); }
  Block& block_for_next_row();

  size_t budget_;
  std::deque<Run> runs_;
  size_t dropped_runs_ = 0;
  std::deque<Block> blocks_;
  std::vector<uint8_t> spare_;  // a dropped block's memory, for the next one
  size_t held_bytes_ = 0;
  uint64_t finished_ = 0;
  int line_rows_ = 1;
  std::vector<uint8_t> tail_;
  int tail_rows_ = 0;
};

}  // namespace torvak
