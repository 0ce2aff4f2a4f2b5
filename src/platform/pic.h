// 8259 interrupt controller, as far as IRQ 0 (the timer) goes.
//
// Port 20h: write 20h (non-specific EOI) or 60h (specific EOI, level 0) ends the
// interrupt in service; writes with bit 4 set begin an initialisation and are ignored.
// Reading 20h gives the request register. Port 21h: the mask register (bit 0, IRQ 0).
// The request register holds one pending IRQ 0 at most, as on the chip.
#pragma once

#include <cstdint>

namespace torvak {

struct Pic {
  bool requested = false;   // IRR bit 0
  bool in_service = false;  // ISR bit 0
  uint8_t mask = 0xB8;      // IMR as the BIOS leaves it (timer, keyboard, cascade, ... open)

  void write(uint16_t port, uint8_t value);
  uint8_t read(uint16_t port) const;
  // IRQ 0 may be handed to the CPU now (the CPU's interrupt flag is checked apart).
  bool ready() const { return requested && !in_service && (mask & 1) == 0; }
};

}  // namespace torvak
