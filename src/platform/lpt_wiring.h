// SPDX-License-Identifier: GPL-3.0-or-later
// The station's interface box on the printer port: what its data bytes mean to the
// transmitter and which status bit carries the receiver. The program writes these bytes;
// every host that keys a transmitter or feeds the status register reads them here.
//
// Data latch, as the transmitter interface reads it:
//   F9h  receive       D2 low            (no PTT, no carrier)
//   F5h  TX standby    D2 high, D1 low   (PTT, no carrier)
//   F6h  TX carrier    D2 high, D1 high  (PTT and carrier)
// D7 is taken low for one converter measurement; it keys nothing.
// Status register (base + 1): bit 5 is the detector, low while a signal is heard (and,
// for the pulse-width converter, for as long as the measured level lasts).
#pragma once

#include <cstdint>

namespace torvak::lpt_wiring {

inline constexpr uint8_t kReceiveByte = 0xF9;
inline constexpr uint8_t kStandbyByte = 0xF5;
inline constexpr uint8_t kCarrierByte = 0xF6;

inline constexpr uint8_t kCarrierLine = 0x02;   // D1
inline constexpr uint8_t kCarrierMask = 0x03;   // D1 high and D0 low key the carrier
inline constexpr uint8_t kTransmitLine = 0x04;  // D2: PTT
inline constexpr uint8_t kConvertLine = 0x80;   // D7: low while a conversion runs

inline constexpr uint8_t kDetectorBit = 0x20;  // status bit 5
// The status register when nothing drives it: every input high, BUSY (bit 7) read
// inverted as low.
inline constexpr uint8_t kIdleStatus = 0x7F;

constexpr bool carrier_keyed(uint8_t data) { return (data & kCarrierMask) == kCarrierLine; }
constexpr bool transmit_keyed(uint8_t data) { return (data & kTransmitLine) != 0; }

}  // namespace torvak::lpt_wiring
