// SPDX-License-Identifier: GPL-3.0-or-later
// How a detector shows a signal strength (0..1) on status bit 5, for both detectors
// the station can use:
//
//   D7 high: bit 5 is low while the strength is at least 0.5 (on/off detector).
//   D7 taken low at t: bit 5 stays high for 100 + 300 x strength(t) timer counts,
//   then goes low (pulse-width converter).
//
// Every device that turns a strength into pins (the simulated radio, the audio
// detector) keeps one of these, so they show a signal alike.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/lpt_wiring.h"

namespace torvak {

class DetectorPins {
 public:
  // The data latch took `value` at `cycles`. `strength_at(cycles)` is asked only when
  // the write starts a conversion.
  template <typename StrengthAt>
  void data_written(int64_t cycles, uint8_t value, StrengthAt&& strength_at) {
    const bool conversion_starts = (data_ & kConvertBit) != 0 && (value & kConvertBit) == 0;
    data_ = value;
    if (conversion_starts) {
      const double counts = kPulseBaseCounts + kPulseSpanCounts * strength_at(cycles);
      conversion_end_ = cycles + std::llround(counts);
    }
  }

  // The status register at `cycles`. `strength_at(cycles)` is asked only while D7 is
  // high (the on/off detector).
  template <typename StrengthAt>
  uint8_t status(int64_t cycles, StrengthAt&& strength_at) const {
    bool bit5_high;
    if ((data_ & kConvertBit) != 0) {
      bit5_high = strength_at(cycles) < 0.5;  // low while a signal is heard
    } else {
      bit5_high = cycles < conversion_end_;  // high for the pulse
    }
    return static_cast<uint8_t>((kIdleStatus & ~kDetectorBit) | (bit5_high ? kDetectorBit : 0));
  }

 private:
  static constexpr uint8_t kIdleStatus = lpt_wiring::kIdleStatus;
  static constexpr uint8_t kDetectorBit = lpt_wiring::kDetectorBit;
  static constexpr uint8_t kConvertBit = lpt_wiring::kConvertLine;
  // The converter's pulse: 100 counts for no signal, 400 for full strength.
  static constexpr double kPulseBaseCounts = 100.0;
  static constexpr double kPulseSpanCounts = 300.0;

  uint8_t data_ = 0xFF;
  int64_t conversion_end_ = 0;  // while D7 is low: when bit 5 goes low
};

}  // namespace torvak
