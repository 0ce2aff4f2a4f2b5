// The printer port at its base address (378h, 278h or 3BCh):
//   base + 0  data latch, D0-D7; reads back the latch
//   base + 1  status, driven by what is plugged in (bit 5 = pin 12); 7Fh when nothing is
//   base + 2  control latch, reads back as written
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace torvak {

class ParallelPort {
 public:
  explicit ParallelPort(uint16_t base) : base_(base) {}

  // Whether `port` belongs to this printer port (never when the base is 0).
  bool decodes(uint16_t port) const { return base_ != 0 && port >= base_ && port <= base_ + 2; }
  uint8_t read(uint16_t port, int64_t now);
  void write(uint16_t port, uint8_t value, int64_t now);

  void plug(LptDevice* device) { device_ = device; }
  uint8_t data() const { return data_; }

 private:
  uint16_t base_;
  LptDevice* device_ = nullptr;
  uint8_t data_ = 0;
  uint8_t control_ = 0x0C;  // as the BIOS printer initialisation leaves it
};

}  // namespace torvak
