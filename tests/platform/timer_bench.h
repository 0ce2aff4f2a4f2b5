// SPDX-License-Identifier: GPL-3.0-or-later
// A PC on a hand-set clock with a handler on vector 8 that notes when it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "clock_host.h"
#include "platform/op_costs.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak::test {

inline constexpr uint32_t kReload = 1000;

struct TimerBench {
  TempDir dir;
  ClockHost host;
  Pc pc{host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path}};
  std::vector<int64_t> calls;  // time of each handler entry
  bool send_eoi = true;

  static void handler(void* context) {
    auto* self = static_cast<TimerBench*>(context);
    self->calls.push_back(self->pc.now());
    if (self->send_eoi) self->pc.outb(0x20, 0x20);
  }
  void install() { pc.set_vector8(InterruptVector{&TimerBench::handler, this}); }
  // Programs counter 0; returns the load time (the high byte's write).
  int64_t program(uint32_t reload) {
    pc.outb(0x43, 0x34);
    pc.outb(0x40, static_cast<uint8_t>(reload & 0xFF));
    pc.outb(0x40, static_cast<uint8_t>((reload >> 8) & 0xFF));
    return pc.now();
  }
  // The latched count with the latch command carried out at time t.
  uint16_t latch_at(int64_t t) {
    host.now = t - op_cost::kPortAccess;
    pc.outb(0x43, 0x04);
    const uint8_t low = pc.inb(0x40);
    const uint8_t high = pc.inb(0x40);
    return static_cast<uint16_t>(low | high << 8);
  }
};

}  // namespace torvak::test
