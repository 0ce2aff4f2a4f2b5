// SPDX-License-Identifier: GPL-3.0-or-later
// What a host plugs into the printer port: one input device that drives the status
// register (the simulated band, a real port through ppdev, an audio detector) and any
// number of outputs that follow the lines the data latch shows (an audio transmitter,
// serial RTS/DTR keying, the rig's PTT).
// The data bytes' meaning is platform/lpt_wiring.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/lpt_wiring.h"
#include "platform/pc.h"

namespace torvak {

struct LatchLines {
  bool transmit = false;  // PTT: the transmitter is switched to send
  bool carrier = false;   // the carrier is keyed
  friend bool operator==(const LatchLines&, const LatchLines&) = default;
};

// The lines a data byte shows.
constexpr LatchLines latch_lines(uint8_t data) {
  return LatchLines{lpt_wiring::transmit_keyed(data), lpt_wiring::carrier_keyed(data)};
}

// Follows the lines. Called on the program's thread, often inside the tick handler:
// it must not block (a slow device hands the change to a thread of its own).
class LatchOutput {
 public:
  virtual ~LatchOutput() = default;
  virtual void lines_changed(int64_t cycles, LatchLines lines) = 0;
};

class LptHub final : public LptDevice {
 public:
  static constexpr size_t kMaxOutputs = 8;

  // nullptr: nothing drives the status register (it reads 7Fh, as an empty port does).
  void set_input(LptDevice* device) { input_ = device; }
  // An output first hears the lines at the next change. More outputs than slots is a
  // fault of the host's set-up: it ends the process with a message.
  void add_output(LatchOutput* output);
  void remove_output(LatchOutput* output);

  void data_written(int64_t cycles, uint8_t value) override;
  uint8_t status(int64_t cycles) override;
  // The status comes from the input alone.
  bool needs_real_time() const override { return input_ != nullptr && input_->needs_real_time(); }

  LatchLines lines() const { return lines_; }

 private:
  LptDevice* input_ = nullptr;
  std::array<LatchOutput*, kMaxOutputs> outputs_{};
  size_t output_count_ = 0;
  LatchLines lines_{};
};

}  // namespace torvak
