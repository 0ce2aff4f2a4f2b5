#include "platform/lpt.h"

namespace torvak {

uint8_t ParallelPort::read(uint16_t port, int64_t now) {
  switch (port - base_) {
    case 0:
      return data_;
    case 1:
      return device_ != nullptr ? device_->status(now) : 0x7F;
    default:
      return control_;
  }
}

void ParallelPort::write(uint16_t port, uint8_t value, int64_t now) {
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
