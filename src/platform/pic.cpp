#include "platform/pic.h"

#include "platform/chip_ports.h"

namespace torvak {

namespace {
constexpr uint16_t kCommandPort = kPicPorts.first;
constexpr uint16_t kMaskPort = kPicPorts.last;
}  // namespace

Pic::Pic(PortBus& bus) { bus.attach(kCommandPort, kMaskPort, *this); }

void Pic::port_write(uint16_t port, uint8_t value, int64_t /*now*/) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if ((value & 0x18) != 0) return;  // ICW1 or OCW3
  const uint8_t command = value & 0xE0;
  if (command == 0x20 || (command == 0x60 && (value & 7) == 0)) end_of_interrupt();
}

uint8_t Pic::port_read(uint16_t port, int64_t /*now*/) {
  if (port == kMaskPort) return mask_;
  return requested_ ? 1 : 0;
}

bool Pic::raise_irq0() {
  if (requested_) return false;
  requested_ = true;
  return true;
}

void Pic::acknowledge() {
  requested_ = false;
  in_service_ = true;
}

}  // namespace torvak
