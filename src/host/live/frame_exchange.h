// SPDX-License-Identifier: GPL-3.0-or-later
// Screen frames from the program's thread to the window's: three buffers, so that
// the program never waits for a frame to be presented and the window always shows
// the newest one. The lock only guards swapping buffer indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/live/dirty_region.h"
#include "host/live/pi_mutex.h"
#include "host/live/station_status.h"

namespace torvak {

// The largest screen: frames reserve it, so that filling one never allocates.
inline constexpr size_t kLargestFrame = size_t{kLargestScreenWidth} * kLargestScreenHeight;

struct Frame {
  std::vector<uint32_t> pixels;  // 0xRRGGBB, width x height, row by row
  int width = 0;
  int height = 0;
  // What differs from the frame the window took before this one (all of it when the
  // size changed); frames the window skipped are included.
  DirtyRegion changed;
  StationStatus status;
  // Which version of each row the pixels hold (the screen copy's bookkeeping; 0: none).
  std::array<uint64_t, kLargestScreenHeight> row_versions{};
};

class FrameExchange {
 public:
  FrameExchange();

  // Program thread: the frame to fill, then publish() hands it over.
  Frame& back() { return slots_[back_]; }
  void publish();
  // Program thread: the frame it published last (nullptr before the first), which
  // nobody writes until its next publish().
  const Frame* last_published() const { return published_ < 0 ? nullptr : &slots_[published_]; }

  // Window thread: the newest frame published since the last call, or nullptr. The
  // frame stays valid until the next call.
  const Frame* take();

 private:
  void hand_over();  // under the lock

  PiMutex mutex_;
  Frame slots_[3];
  int back_ = 0;   // program thread's
  int ready_ = 1;  // newest published, under the lock
  int front_ = 2;  // window thread's
  bool fresh_ = false;
  int published_ = -1;  // program thread's
};

}  // namespace torvak
