// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history's rows: the samples a station run drew, drawn again by the
// station's own raster on a screen of their own that never returns to the top, so that
// the rows come out as a render of the same samples draws them. The screen holds a few
// raster lines; once the raster has moved down far enough the finished rows are handed
// on and the rest is moved up, the raster with it (its course depends on the line
// positions' differences alone).
//
// One thread (the reader of ReceivedSamples).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "shell/settings.h"
#include "tools/received_samples.h"
#include "tools/render_screen.h"

namespace torvak {

class HistoryRaster {
 public:
  using Colours = std::array<uint32_t, 256>;
  // Where the rows go.
  class Rows {
   public:
    virtual ~Rows() = default;
    // A new run of rows `width` wide, `line_rows` rows a raster line, showing `colours`.
    virtual void start_run(int width, int line_rows, const Colours& colours) = 0;
    virtual void set_colours(const Colours& colours) = 0;
    // One finished row.
    virtual void append(std::span<const uint8_t> row) = 0;
    // The rows below the finished ones, as they stand (`rows` of the run's width).
    virtual void set_tail(std::span<const uint8_t> pixels, int rows) = 0;
  };

  // Raster lines the screen holds.
  static constexpr int kLinesHeld = 12;

  explicit HistoryRaster(Rows& rows) : rows_(rows) {}

  // Everything `samples` has, drawn; the tail shown as it then stands. True when
  // anything was drawn.
  bool update(ReceivedSamples& samples);

  // A run drawn with `state` starts: the one before it is finished.
  void apply(const DrawingState& state);
  // Samples as the station's ring held them.
  void draw(std::span<const int16_t> samples);
  // The rows below the finished ones to the sink.
  void show_tail();
  // The run's end: every row it has drawn is finished, down to below its lowest line (as
  // a render's picture ends).
  void finish();

 private:
  void start(const Settings& settings);
  void hand_on_finished();
  void move_up();
  // The rows below the raster's lowest writes.
  int drawn_end() const;
  void colours(Colours& out) const;

  Rows& rows_;
  std::unique_ptr<RenderScreen> screen_;
  // A run that has not drawn yet (it starts at its first sample), and the state it is
  // to take on then.
  std::optional<Settings> waiting_;
  std::optional<DrawingState> waiting_change_;
  int next_row_ = 0;  // the first row of the screen not yet handed on
};

}  // namespace torvak
