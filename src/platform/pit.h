// SPDX-License-Identifier: GPL-3.0-or-later
// 8254 programmable interval timer: counter 0 (the tick) and counter 2 (the speaker).
//
// Ports: 40h counter 0, 42h counter 2 (41h, refresh, is not modelled and reads FFh),
// 43h control (write only; reads FFh).
// Control word: bits 7-6 counter (00 = 0, 10 = 2), bits 5-4 access (00 latch, 01 low
// byte, 10 high byte, 11 low then high), bits 3-1 mode, bit 0 BCD (ignored).
// A counter is never stepped: its count and its output edges are computed from the
// time it was loaded. Counter 0's output pulses (IRQ 0) fall at load + k * reload,
// k >= 1, in mode 2 and mode 3 alike.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/port_bus.h"

namespace torvak {

// What a counter's output drives (IRQ 0, the speaker). Told whenever the counter takes
// a new count or a control word stops it, so that it asks again where its edges fall.
class CounterOutput {
 public:
  virtual ~CounterOutput() = default;
  virtual void counter_changed(int64_t now) = 0;
};

class Pit final : public PortDevice {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  explicit Pit(PortBus& bus);

  uint8_t port_read(uint16_t port, int64_t now) override;
  void port_write(uint16_t port, uint8_t value, int64_t now) override;

  // index 0 or 2; one output each (nullptr: nothing connected).
  void connect(int index, CounterOutput* output) { outputs_[slot(index)] = output; }
  uint32_t divisor(int index) const { return counters_[slot(index)].reload; }
  // Counter 0's first output pulse after `now`; kNever while the counter is stopped.
  int64_t next_edge(int64_t now) const;

 private:
  struct Counter {
    uint8_t access = 3;  // 1 low, 2 high, 3 low then high
    uint8_t mode = 3;
    uint32_t reload = 65536;   // 1..65536 (a written 0 means 65536)
    int64_t load_time = 0;     // kNever while waiting for a count after a control word
    uint16_t pending_low = 0;  // low byte written, high byte awaited
    bool write_high_next = false;
    bool read_high_next = false;
    bool latched = false;
    uint16_t latch = 0;
  };
  static int slot(int index) { return index == 0 ? 0 : 1; }
  static uint16_t count_at(const Counter& c, int64_t now);
  // Returns the counter a control word stopped for a new count, or -1.
  int write_control(uint8_t value, int64_t now);
  // Returns true when the write completed a new reload value.
  bool write_counter(Counter& c, uint8_t value, int64_t now);
  static uint8_t read_counter(Counter& c, int64_t now);
  void changed(int index, int64_t now);

  Counter counters_[2];
  CounterOutput* outputs_[2] = {nullptr, nullptr};
};

}  // namespace torvak
