// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/lpt.h"

#include <algorithm>

#include "platform/lpt_wiring.h"

namespace torvak {

ParallelPort::ParallelPort(PortBus& bus, uint16_t base) : base_(base) {
  // A base at the top of the port space keeps the registers that fit below FFFFh.
  if (base != 0) bus.attach(base, static_cast<uint16_t>(std::min(base + 2, 0xFFFF)), *this);
}

uint8_t ParallelPort::port_read(uint16_t port, int64_t now) {
  switch (port - base_) {
    case 0:
      return data_;
    case 1:
      return device_ != nullptr ? device_->status(now) : lpt_wiring::kIdleStatus;
    default:
      return control_;
  }
}

void ParallelPort::port_write(uint16_t port, uint8_t value, int64_t now) {
  switch (port - base_) {
    case 0:
      data_ = value;
      if (device_ != nullptr) device_->data_written(now, value);
      break;
    case 1:
      break;  // the status register is read-only
    default:
      control_ = value;
      break;
  }
}

}  // namespace torvak
