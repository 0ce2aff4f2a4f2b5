// 8254 programmable interval timer: counter 0 (the tick) and counter 2 (the speaker).
//
// Ports: 40h counter 0, 42h counter 2 (41h, refresh, is not modelled), 43h control.
// Control word: bits 7-6 counter (00 = 0, 10 = 2), bits 5-4 access (00 latch, 01 low
// byte, 10 high byte, 11 low then high), bits 3-1 mode, bit 0 BCD (ignored).
// A counter is never stepped: its count is computed from the time it was loaded.
#pragma once

#include <cstdint>
#include <limits>

namespace torvak {

class Pit {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  Pit();

  void write_control(uint8_t value, int64_t now);
  // index 0 or 2. Returns true when the write completed a new reload value.
  bool write_counter(int index, uint8_t value, int64_t now);
  uint8_t read_counter(int index, int64_t now);

  uint32_t divisor(int index) const { return counter(index).reload; }
  // Counter 0 output pulses (IRQ 0) at load + k * reload, k >= 1.
  int64_t load_time0() const { return counters_[0].load_time; }
  bool counting0() const { return counters_[0].load_time != kNever; }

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
  Counter& counter(int index) { return counters_[index == 0 ? 0 : 1]; }
  const Counter& counter(int index) const { return counters_[index == 0 ? 0 : 1]; }
  static uint16_t count_at(const Counter& c, int64_t now);

  Counter counters_[2];
};

}  // namespace torvak
