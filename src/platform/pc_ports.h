// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's I/O ports: where each chip answers (the chips attach themselves here) and the
// commands the program writes to them.
#pragma once

#include <cstdint>

namespace torvak::pc_port {

// 8259 interrupt controller: command and mask registers; non-specific end of interrupt.
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint16_t kPicMask = 0x21;
inline constexpr uint8_t kEndOfInterrupt = 0x20;

// 8254 interval timer: counter 0 (the tick), counter 2 (the side tone), mode register.
inline constexpr uint16_t kCounter0 = 0x40;
inline constexpr uint16_t kCounter2 = 0x42;
inline constexpr uint16_t kTimerCommand = 0x43;
inline constexpr uint8_t kCounter0RateGenerator = 0x34;  // low then high byte, mode 2, binary
inline constexpr uint8_t kLatchCounter0 = 0x04;          // latch; the mode bits are ignored
inline constexpr uint8_t kCounter2SquareWave = 0xB6;     // low then high byte, mode 3, binary

// Port 61h: bit 0 gates counter 2, bit 1 passes its output to the speaker.
inline constexpr uint16_t kSpeaker = 0x61;
inline constexpr uint8_t kSpeakerBits = 0x03;

}  // namespace torvak::pc_port
