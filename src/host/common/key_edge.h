// SPDX-License-Identifier: GPL-3.0-or-later
// A change of the carrier, at its time on the emulated clock: what a keying reader and a
// keyed tone both work from.
#pragma once

#include <cstdint>

namespace torvak {

// The carrier went on or off at `cycles`.
struct KeyEdge {
  int64_t cycles;
  bool carrier;
  // The state an edge leaves, for a queue that must resume after losing edges.
  uint64_t packed() const { return carrier ? 1 : 0; }
  static KeyEdge unpacked(int64_t cycles, uint64_t state) { return {cycles, state != 0}; }
};

}  // namespace torvak
