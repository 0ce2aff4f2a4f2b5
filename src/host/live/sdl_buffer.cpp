// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/sdl_buffer.h"

#include <bit>

namespace torvak {

int buffer_samples(int rate, int ms) {
  return static_cast<int>(std::bit_ceil(static_cast<unsigned>(rate * ms / 1000)));
}

}  // namespace torvak
