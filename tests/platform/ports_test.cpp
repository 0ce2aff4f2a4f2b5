// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus: printer port, speaker gate with counter 2, unknown ports, the BIOS
// data area's printer address, and what a port observer sees.
#include <gtest/gtest.h>

#include <vector>

#include "clock_host.h"
#include "host/sim/port_record.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak::test {
namespace {

struct FakeRadio final : LptDevice {
  std::vector<std::pair<int64_t, uint8_t>> written;
  uint8_t status_byte = 0xDF;
  void data_written(int64_t cycles, uint8_t value) override { written.emplace_back(cycles, value); }
  uint8_t status(int64_t) override { return status_byte; }
};

struct FakeSpeaker final : SpeakerSink {
  struct Change {
    int64_t at;
    bool sounding;
    uint32_t divisor;
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> changes;
  void speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) override {
    changes.push_back({cycles, sounding, divisor});
  }
};

struct PortBench {
  explicit PortBench(uint16_t base = 0x378)
      : pc(host, PcConfig{dir.path(), base, 959342400, PcConfig{}.font_path}) {
    pc.set_port_observer(&ports);
  }
  TempDir dir;
  ClockHost host;
  Pc pc;
  PortRecord ports;
};

TEST(PrinterPort, DataLatchReachesThePlugAndReadsBack) {
  PortBench b;
  FakeRadio radio;
  b.pc.plug_lpt(&radio);
  b.pc.outb(0x378, 0xF9);
  EXPECT_EQ(b.pc.lpt_data(), 0xF9);
  EXPECT_EQ(b.pc.inb(0x378), 0xF9);
  ASSERT_EQ(radio.written.size(), 1u);
  EXPECT_EQ(radio.written[0], (std::pair<int64_t, uint8_t>{1, 0xF9}));
  EXPECT_EQ(b.pc.inb(0x379), 0xDF);
  b.pc.outb(0x37A, 0x2C);
  EXPECT_EQ(b.pc.inb(0x37A), 0x2C);
}

TEST(PrinterPort, NothingPluggedReads7FhAndWordAccessesAreTwoBytesLowFirst) {
  PortBench b(0x278);
  EXPECT_EQ(b.pc.bios_data_word(0x08), 0x278);
  b.pc.outw(0x278, 0x7F75);
  EXPECT_EQ(b.ports.writes(),
            (std::vector<PortWrite>{{b.pc.now() - 1, 0x278, 0x75}, {b.pc.now(), 0x279, 0x7F}}));
  EXPECT_EQ(b.pc.lpt_data(), 0x75);
  EXPECT_EQ(b.pc.inw(0x278), 0x7F75);  // status 7Fh in the high byte
  EXPECT_EQ(b.pc.inb(0x378), 0xFF);    // no port there
}

TEST(PrinterPort, NoPortAtAllWhenTheBiosWordIsZero) {
  PortBench b(0);
  EXPECT_EQ(b.pc.bios_data_word(0x08), 0);
  b.pc.outb(0x378, 0xF9);
  EXPECT_EQ(b.pc.inb(0x378), 0xFF);
  EXPECT_EQ(b.pc.inb(0x379), 0xFF);
  EXPECT_EQ(b.ports.writes().size(), 1u);  // still seen by the observer
}

TEST(Ports, UnknownPortsReadFFhAndIgnoreWrites) {
  PortBench b;
  for (const int port : {0x41, 0x60, 0x3F8, 0x3C9}) {
    const auto at = static_cast<uint16_t>(port);
    b.pc.outb(at, 0x12);
    EXPECT_EQ(b.pc.inb(at), 0xFF) << port;
  }
}

TEST(Speaker, GateAndCounter2ToneReachTheSink) {
  PortBench b;
  FakeSpeaker speaker;
  b.pc.set_speaker_sink(&speaker);
  b.pc.outb(0x43, 0xB6);
  b.pc.outb(0x42, 0xA9);
  b.pc.outb(0x42, 0x04);  // 04A9h = 1193: 1 kHz
  EXPECT_EQ(b.pc.counter2_divisor(), 1193u);
  const uint8_t gate = b.pc.inb(0x61);
  b.pc.outb(0x61, static_cast<uint8_t>(gate | 3));
  EXPECT_EQ(b.pc.inb(0x61) & 3, 3);
  b.pc.outb(0x61, static_cast<uint8_t>(gate & ~3));
  b.pc.outb(0x61, static_cast<uint8_t>(gate | 1));  // gate alone: silent, no change
  EXPECT_EQ(speaker.changes, (std::vector<FakeSpeaker::Change>{
                                 {3, false, 1193}, {5, true, 1193}, {7, false, 1193}}));
}

}  // namespace
}  // namespace torvak::test

namespace torvak::test {
namespace {

// A host that records when it is serviced and always asks again at `next`.
struct ServiceHost final : Host {
  int64_t now = 0;
  int64_t next = 1000;
  std::vector<int64_t> serviced;
  int64_t advance(int64_t cycles) override { return now += cycles; }
  void idle_until(int64_t deadline) override { now = std::max(now, deadline); }
  int64_t service(Pc&) override {
    serviced.push_back(now);
    return next;
  }
};

TEST(HostService, CalledWhenItsTimeComesAndEarlierWhenWoken) {
  TempDir dir;
  ServiceHost host;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
  pc.inb(0x61);
  host.now = 998;
  pc.inb(0x61);  // at 999: not yet
  host.next = 50000;
  pc.inb(0x61);  // at 1000
  pc.inb(0x61);
  EXPECT_EQ(host.serviced, (std::vector<int64_t>{1, 1000}));
  pc.wake_host_at(1200);
  host.now = 1199;
  pc.inb(0x61);
  EXPECT_EQ(host.serviced, (std::vector<int64_t>{1, 1000, 1200}));
}

}  // namespace
}  // namespace torvak::test
