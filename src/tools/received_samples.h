// SPDX-License-Identifier: GPL-3.0-or-later
// What the station's raster draws, handed from the program's thread to another one: the
// samples it has taken from its ring since the last look, and the state they are drawn
// with (the run's settings when a station run starts; F7's palette, F8's grey table and
// F9's column width when they change). One writer, one reader, neither waiting for the
// other, nothing allocated.
//
// The writer looks at the program between its operations, never inside the tick handler
// (LiveHost::watch_receive). The ring's slots behind its read position keep the samples
// drawn from them until the handler comes round to them again, so the writer must look
// at least once every couple of hundred samples drawn (the station loop idles, and so
// looks, at each pass). Replays draw from a file, not from the ring: they are not
// received and hand nothing over.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/settings.h"

namespace torvak {

struct Program;

// The state the samples after it are drawn with.
struct DrawingState {
  bool new_run = false;      // a new station run (or one resumed after samples were lost)
  Settings settings;         // as the program has them (F7, F8, F9 included)
  int16_t column_width = 0;  // the width the raster is at or changing to
};

class ReceivedSamples {
 public:
  static constexpr size_t kSampleCapacity = size_t{1} << 16;  // over a minute
  static constexpr size_t kStateCapacity = 16;

  // ---- The program's thread ----------------------------------------------------------
  // Takes what the program has drawn from its ring since the last call.
  void follow(const Program& p);

  // ---- The reader ----------------------------------------------------------------------
  // The state due before the next sample, if there is one.
  std::optional<DrawingState> take_state();
  // Samples up to the next state change, at most `out.size()`; how many.
  size_t take_samples(std::span<int16_t> out);

 private:
  bool push_state(const DrawingState& state);
  void take_samples_drawn(const Program& p);

  // The writer's.
  int16_t read_seen_ = 0;  // the ring's read position at the last look
  bool running_ = false;
  bool lost_ = false;  // samples were dropped: the next ones start a run afresh
  DrawingState last_{};

  std::array<int16_t, kSampleCapacity> samples_{};
  std::atomic<uint64_t> samples_written_{0};
  std::atomic<uint64_t> samples_read_{0};
  struct Due {
    uint64_t at = 0;  // the samples written before it
    DrawingState state;
  };
  std::array<Due, kStateCapacity> states_{};
  std::atomic<uint64_t> states_written_{0};
  std::atomic<uint64_t> states_read_{0};
};

}  // namespace torvak
