// SPDX-License-Identifier: GPL-3.0-or-later
// 8259 interrupt controller, as far as IRQ 0 (the timer) goes.
//
// Port 20h: write 20h (non-specific EOI) or 60h (specific EOI, level 0) ends the
// interrupt in service; writes with bit 4 set begin an initialisation and are ignored.
// Reading 20h gives the request register. Port 21h: the mask register (bit 0, IRQ 0).
// The request register holds one pending IRQ 0 at most, as on the chip.
#pragma once

#include <cstdint>

#include "platform/port_bus.h"

namespace torvak {

class Pic final : public PortDevice {
 public:
  explicit Pic(PortBus& bus);

  uint8_t port_read(uint16_t port, int64_t now) override;
  void port_write(uint16_t port, uint8_t value, int64_t now) override;

  // Counter 0's output pulse on IR0. False when a request was already held: this one
  // is lost.
  bool raise_irq0();
  // IRQ 0 may be handed to the CPU now (the CPU's interrupt flag is checked apart):
  // requested, not masked, and not already in service.
  bool ready() const { return requested_ && !in_service_ && (mask_ & 1) == 0; }
  // The CPU takes it (the interrupt acknowledge): the request moves to in service.
  void acknowledge();
  void end_of_interrupt() { in_service_ = false; }

 private:
  bool requested_ = false;   // IRR bit 0
  bool in_service_ = false;  // ISR bit 0
  uint8_t mask_ = 0xB8;      // IMR as the BIOS leaves it (timer, keyboard, cascade, ... open)
};

}  // namespace torvak
