// SPDX-License-Identifier: GPL-3.0-or-later
// The one clock of the PC: the 8254 interval timer's input, 1193181 Hz.
#pragma once

#include <cstdint>

namespace torvak {

// Every time in the emulated PC is a count of these cycles (int64_t, never a float).
inline constexpr int64_t kTimerInputHz = 1193181;

}  // namespace torvak
