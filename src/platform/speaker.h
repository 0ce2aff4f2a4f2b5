// SPDX-License-Identifier: GPL-3.0-or-later
// Port 61h, the speaker gate: bit 0 gates counter 2, bit 1 lets its output reach the
// speaker. The speaker sounds while both are set; bits 2-3 read back as written, the
// upper bits (parity, refresh, counter 2 output) read 0. The tone is counter 2's.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/pit.h"
#include "platform/port_bus.h"

namespace torvak {

class SpeakerGate final : public PortDevice, public CounterOutput {
 public:
  // Takes port 61h and counter 2's output.
  SpeakerGate(PortBus& bus, Pit& pit);

  uint8_t port_read(uint16_t port, int64_t now) override;
  void port_write(uint16_t port, uint8_t value, int64_t now) override;
  // Counter 2 took a new divisor.
  void counter_changed(int64_t now) override;

  void set_sink(SpeakerSink* sink) { sink_ = sink; }

 private:
  void tell(int64_t now);

  const Pit& pit_;
  SpeakerSink* sink_ = nullptr;
  uint8_t value_ = 0;
  bool told_sounding_ = false;
  uint32_t told_divisor_ = 65536;
};

}  // namespace torvak
