#include "platform/pic.h"

namespace torvak {

void Pic::write(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    mask = value;
    return;
  }
  if ((value & 0x18) != 0) return;  // ICW1 or OCW3
  const uint8_t command = value & 0xE0;
  if (command == 0x20 || (command == 0x60 && (value & 7) == 0)) in_service = false;
}

uint8_t Pic::read(uint16_t port) const {
  if (port == 0x21) return mask;
  return requested ? 1 : 0;
}

}  // namespace torvak
