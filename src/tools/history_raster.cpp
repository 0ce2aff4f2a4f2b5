// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/history_raster.h"

#include <algorithm>

#include "display/grey_palette.h"
#include "program/program.h"

namespace torvak {

namespace {

// Samples taken from the hand-over at a time.
constexpr size_t kChunk = 1024;

// Rows count downwards, so this is the topmost of the four bases; hand_on_finished takes every row
// down to and including it as final.
int lowest_base(const Raster& r) {
  return std::min({r.upper_base, r.lower_base, r.upper_next_base, r.lower_next_base});
}

int highest_base(const Raster& r) {
  return std::max({r.upper_base, r.lower_base, r.upper_next_base, r.lower_next_base});
}

}  // namespace

// Asks for a state again after each chunk, so a change is applied before further samples are
// drawn. The tail goes out once at the end, not per chunk.
bool HistoryRaster::update(ReceivedSamples& samples) {
  std::array<int16_t, kChunk> chunk{};
  bool drew = false;
  for (;;) {
    if (const std::optional<DrawingState> state = samples.take_state()) {
      apply(*state);
      continue;
    }
    const size_t count = samples.take_samples(chunk);
    if (count == 0) break;
    draw(std::span(chunk.data(), count));
    drew = true;
  }
  if (drew) show_tail();
  return drew;
}

void HistoryRaster::apply(const DrawingState& state) {
  if (state.new_run) {
    finish();
    // The screen is built at the first sample, so a run that gets none adds no rows.
    waiting_ = state.settings;
    waiting_change_.reset();
    return;
  }
  if (waiting_) {
    // A later change replaces this one; only the last before the first sample counts.
    waiting_change_ = state;
    return;
  }
  if (!screen_) return;
  Program& p = screen_->program();
  p.settings.det_scale = state.settings.det_scale;
  p.settings.extra_res = state.settings.extra_res;
  if (p.settings.inv_screen != state.settings.inv_screen) {
    p.settings.inv_screen = state.settings.inv_screen;
    load_grey_palette(p);
    Colours shown{};
    colours(shown);
    rows_.set_colours(shown);
  }
  // The width the station's raster is at or changing to: a change waits for its column
  // end here as it does there.
  const int now = p.timing.column_width + p.raster.pending_width_change;
  // Measured against the width already due: at width 3 with 2 pending, a state of 4 gives 2 + 4 -
  // 5 = 1, which ends at 4.
  if (state.column_width != now) {
    p.raster.pending_width_change =
        static_cast<int16_t>(p.raster.pending_width_change + state.column_width - now);
  }
}

void HistoryRaster::start(const Settings& settings) {
  // The line pitch and column height, from the settings, decide how tall the screen
  // must be: kLinesHeld lines and the look-ahead into the next.
  int pitch = 0;
  int column = 0;
  {
    // Built only to read the geometry. A pitch of 56 and a column of 28 samples make the real
    // screen 12 * 56 + 2 * 28 + 2 = 730 rows.
    const RenderScreen probe(settings, 0);
    pitch = probe.program().raster.line_pitch;
    column = probe.program().timing.samples_per_column;
  }
  screen_ = std::make_unique<RenderScreen>(settings, kLinesHeld * pitch + 2 * column + 2);
  next_row_ = 0;
  Colours shown{};
  colours(shown);
  rows_.start_run(screen_->pc().screen_width(), pitch, shown);
}

void HistoryRaster::draw(std::span<const int16_t> samples) {
  if (waiting_) {
    start(*waiting_);
    // Cleared before the stored change is applied; otherwise apply would only store it again and
    // the reset below would drop it.
    waiting_.reset();
    if (waiting_change_) apply(*waiting_change_);
    waiting_change_.reset();
  }
  if (!screen_) return;
  screen_->draw_samples(samples);
  hand_on_finished();
}

void HistoryRaster::hand_on_finished() {
  const Pc& pc = screen_->pc();
  const Raster& r = screen_->program().raster;
  const auto width = static_cast<size_t>(pc.screen_width());
  // The raster writes below each line's base only, and the bases only move down.
  const int finished = lowest_base(r) + 1;
  for (; next_row_ < finished; ++next_row_) rows_.append(std::span(pc.pixel_row(next_row_), width));
  if (lowest_base(r) >= (kLinesHeld - 4) * r.line_pitch) move_up();
}

int HistoryRaster::drawn_end() const {
  const Program& p = screen_->program();
  return std::min(screen_->pc().screen_height(),
                  highest_base(p.raster) + p.timing.samples_per_column + 2);
}

void HistoryRaster::move_up() {
  Program& p = screen_->program();
  Pc& pc = screen_->pc();
  Raster& r = p.raster;
  // Whole pitches only: a topmost base of 460 at pitch 56 moves up by 448, to 12. The rows pushed
  // off the top were handed on already.
  const int by = lowest_base(r) / r.line_pitch * r.line_pitch;
  const int end = drawn_end();
  const int width = pc.screen_width();
  // Goes from the top down because source and target can overlap: each row is read before it is
  // overwritten.
  for (int y = by; y < end; ++y) {
    for (int x = 0; x < width; ++x) {
      pc.write_pixel(pc.pixel(x, y), static_cast<uint16_t>(x), static_cast<uint16_t>(y - by));
    }
  }
  // Blanks the rows the move vacated, or old pixels would show under the lines drawn there next.
  for (int y = std::max(0, end - by); y < end; ++y) {
    for (int x = 0; x < width; ++x)
      pc.write_pixel(0, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  }
  const auto up = [by](uint16_t& base) { base = static_cast<uint16_t>(base - by); };
  up(r.upper_base);
  up(r.lower_base);
  up(r.upper_next_base);
  up(r.lower_next_base);
  next_row_ -= by;
}

void HistoryRaster::show_tail() {
  if (!screen_) return;
  // next_row_ stays put, so these rows can be shown again until they are appended.
  const int rows = std::max(0, drawn_end() - next_row_);
  const auto width = static_cast<size_t>(screen_->pc().screen_width());
  rows_.set_tail(std::span(screen_->pc().pixel_row(next_row_), static_cast<size_t>(rows) * width),
                 rows);
}

void HistoryRaster::finish() {
  if (!screen_) return;
  hand_on_finished();
  const Pc& pc = screen_->pc();
  const auto width = static_cast<size_t>(pc.screen_width());
  // drawn_end is taken after hand_on_finished, which may have moved the screen up.
  for (const int end = drawn_end(); next_row_ < end; ++next_row_) {
    rows_.append(std::span(pc.pixel_row(next_row_), width));
  }
  rows_.set_tail({}, 0);
  // Without a screen, samples are dropped until a new run is waiting, and another finish does
  // nothing.
  screen_.reset();
}

void HistoryRaster::colours(Colours& out) const {
  uint32_t shown[256];
  screen_->pc().pixel_colours(shown);
  std::copy(std::begin(shown), std::end(shown), out.begin());
}

}  // namespace torvak
