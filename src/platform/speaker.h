// Port 61h, the speaker gate: bit 0 gates counter 2, bit 1 lets its output reach the
// speaker. The speaker sounds while both are set; bits 2-3 read back as written, the
// upper bits (parity, refresh, counter 2 output) read 0.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace torvak {

class SpeakerGate {
 public:
  uint8_t read() const { return value_; }
  void write(uint8_t value, int64_t now, uint32_t divisor);
  // Counter 2 took a new divisor.
  void divisor_changed(int64_t now, uint32_t divisor);
  void set_sink(SpeakerSink* sink) { sink_ = sink; }

 private:
  void tell(int64_t now, uint32_t divisor);

  SpeakerSink* sink_ = nullptr;
  uint8_t value_ = 0;
  bool told_sounding_ = false;
  uint32_t told_divisor_ = 65536;
};

}  // namespace torvak
