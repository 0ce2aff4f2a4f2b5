// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus: each device answers the ports it registered, at the time of the access;
// a port nobody registered reads FFh and drops writes; the observer sees every write.
#include "platform/port_bus.h"

#include <gtest/gtest.h>

#include <vector>

#include "clock_host.h"
#include "host/sim/port_record.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak::test {
namespace {

struct Access {
  bool write;
  uint16_t port;
  uint8_t value;
  int64_t at;
  friend bool operator==(const Access&, const Access&) = default;
};

struct RecordingDevice final : PortDevice {
  explicit RecordingDevice(uint8_t reads_as) : answer(reads_as) {}
  uint8_t port_read(uint16_t port, int64_t now) override {
    seen.push_back({false, port, answer, now});
    return answer;
  }
  void port_write(uint16_t port, uint8_t value, int64_t now) override {
    seen.push_back({true, port, value, now});
  }
  bool needs_real_time() const override { return real; }
  uint8_t answer;
  bool real = false;
  std::vector<Access> seen;
};

TEST(PortBus, EachDeviceSeesItsOwnPortsAndTheFirstRegisteredWinsAnOverlap) {
  PortBus bus;
  PortRecord observer;
  bus.set_observer(&observer);
  RecordingDevice a(0x11), b(0x22);
  bus.attach(0x100, 0x103, a);
  bus.attach(0x102, 0x105, b);
  EXPECT_EQ(bus.read(0x100, 1), 0x11);
  EXPECT_EQ(bus.read(0x103, 2), 0x11);
  EXPECT_EQ(bus.read(0x104, 3), 0x22);
  EXPECT_EQ(bus.read(0x0FF, 4), 0xFF);
  EXPECT_EQ(bus.read(0x106, 5), 0xFF);
  bus.write(0x102, 0x33, 6);
  bus.write(0x105, 0x44, 7);
  bus.write(0x200, 0x55, 8);  // nobody's: lost, but observed
  EXPECT_EQ(a.seen, (std::vector<Access>{
                        {false, 0x100, 0x11, 1}, {false, 0x103, 0x11, 2}, {true, 0x102, 0x33, 6}}));
  EXPECT_EQ(b.seen, (std::vector<Access>{{false, 0x104, 0x22, 3}, {true, 0x105, 0x44, 7}}));
  EXPECT_EQ(observer.writes(),
            (std::vector<PortWrite>{{6, 0x102, 0x33}, {7, 0x105, 0x44}, {8, 0x200, 0x55}}));
}

TEST(PortBus, NeedsRealTimeWhenAnyDeviceDoes) {
  PortBus bus;
  RecordingDevice a(0), b(0);
  bus.attach(0x10, 0x10, a);
  bus.attach(0x20, 0x20, b);
  EXPECT_FALSE(bus.needs_real_time());
  b.real = true;
  EXPECT_TRUE(bus.needs_real_time());
}

// The PC's own map: each chip on its ports, the printer port at its base.
TEST(PortBus, ThePcsChipsAnswerTheirPortsAndThePrinterPortFitsBelowFFFFh) {
  struct Case {
    uint16_t lpt_base;
    uint16_t port;
    uint8_t reads;
  } cases[] = {
      {0x378, 0x21, 0xB8},    {0x378, 0x20, 0x00},    {0x378, 0x61, 0x00},
      {0x378, 0x379, 0x7F},   {0x378, 0x37B, 0xFF},   {0x378, 0x377, 0xFF},
      {0xFFFE, 0xFFFF, 0x7F}, {0xFFFE, 0xFFFD, 0xFF}, {0xFFFE, 0x0000, 0xFF},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ClockHost host;
    Pc pc(host, PcConfig{dir.path(), c.lpt_base, 959342400, PcConfig{}.font_path});
    EXPECT_EQ(pc.inb(c.port), c.reads) << std::hex << c.lpt_base << " " << c.port;
  }
}

}  // namespace
}  // namespace torvak::test
