// SPDX-License-Identifier: GPL-3.0-or-later
// The printer port at its base address (378h, 278h or 3BCh):
//   base + 0  data latch, D0-D7; reads back the latch
//   base + 1  status, driven by what is plugged in (bit 5 = pin 12); 7Fh when nothing is
//   base + 2  control latch, reads back as written
// With base 0 the PC has no printer port and the three ports read FFh.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/port_bus.h"

namespace torvak {

class ParallelPort final : public PortDevice {
 public:
  ParallelPort(PortBus& bus, uint16_t base);

  uint8_t port_read(uint16_t port, int64_t now) override;
  void port_write(uint16_t port, uint8_t value, int64_t now) override;
  // A real port's pins answer on real time; a simulated device's, on the PC's clock.
  bool needs_real_time() const override { return device_ != nullptr && device_->needs_real_time(); }

  void plug(LptDevice* device) { device_ = device; }
  uint8_t data() const { return data_; }

 private:
  uint16_t base_;
  LptDevice* device_ = nullptr;
  uint8_t data_ = 0;
  uint8_t control_ = 0x0C;  // as the BIOS printer initialisation leaves it
};

}  // namespace torvak
