// SPDX-License-Identifier: GPL-3.0-or-later
// What each platform operation costs in virtual time, in timer input cycles
// (one cycle is 0.838 microseconds). Simulation advances its clock by these; a live
// host ignores them. They are rough figures for a 486-class PC with ISA I/O.
#pragma once

#include <cstdint>

namespace torvak::op_cost {

inline constexpr int64_t kPortAccess = 1;     // one byte IN or OUT, about 1 us
inline constexpr int64_t kInterruptFlag = 0;  // CLI / STI (a few nanoseconds)
inline constexpr int64_t kVectorCall = 2;     // DOS get/set vector
inline constexpr int64_t kBiosData = 1;
inline constexpr int64_t kPixel = 2;        // INT 10h AH=0Ch
inline constexpr int64_t kVideoCall = 2;    // palette, DAC, cursor
inline constexpr int64_t kModeSet = 20000;  // clears video memory
inline constexpr int64_t kTextCall = 2;     // text-mode library state change
inline constexpr int64_t kClearScreen = 2000;
inline constexpr int64_t kCharacter = 12;  // one character through the console
inline constexpr int64_t kKeyboard = 2;    // key test or key read
inline constexpr int64_t kClock = 5;       // DOS get time
inline constexpr int64_t kFileOpen = 500;
inline constexpr int64_t kFileByte = 1;  // buffered byte or line
inline constexpr int64_t kFileClose = 500;

}  // namespace torvak::op_cost
