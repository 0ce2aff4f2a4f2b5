// SPDX-License-Identifier: GPL-3.0-or-later
// The chips on a bus of their own: the interval timer's counts and output edges one
// count either side of an edge, what it tells the outputs it drives, and the interrupt
// controller's request, acknowledge, mask and end of interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"

namespace torvak::test {
namespace {

struct Told final : CounterOutput {
  std::vector<int64_t> at;
  void counter_changed(int64_t now) override { at.push_back(now); }
};

struct TimerChip {
  PortBus bus;
  Pit pit{bus};
  // Control word 34h (counter 0, low then high, mode 2) at `control`, the count's
  // bytes at `low` and `high`: counter 0 is loaded at `high`.
  void program0(uint16_t reload, int64_t control, int64_t low, int64_t high) {
    bus.write(0x43, 0x34, control);
    bus.write(0x40, static_cast<uint8_t>(reload & 0xFF), low);
    bus.write(0x40, static_cast<uint8_t>(reload >> 8), high);
  }
  uint16_t latched0(int64_t at) {
    bus.write(0x43, 0x04, at);
    const uint8_t low = bus.read(0x40, at + 1);
    return static_cast<uint16_t>(low | bus.read(0x40, at + 2) << 8);
  }
};

TEST(Pit, CountAndNextEdgeOneCountEitherSideOfEachEdge) {
  TimerChip chip;
  // Switch-on: mode 3 with 65536 from 0, the count running down by two.
  EXPECT_EQ(chip.pit.next_edge(0), 65536);
  EXPECT_EQ(chip.pit.next_edge(65535), 65536);
  EXPECT_EQ(chip.pit.next_edge(65536), 131072);

  chip.program0(1000, 100, 200, 500);
  struct Case {
    int64_t at;
    uint16_t count;
    int64_t next_edge;
  } cases[] = {
      {499, 1000, 1500},  {500, 1000, 1500}, {501, 999, 1500}, {1499, 1, 1500},
      {1500, 1000, 2500}, {1501, 999, 2500}, {5499, 1, 5500},  {5500, 1000, 6500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chip.pit.next_edge(c.at), c.next_edge) << "at " << c.at;
    EXPECT_EQ(chip.latched0(c.at), c.count) << "at " << c.at;
  }
  // A control word stops the counter until its count is complete: no edge at all.
  chip.bus.write(0x43, 0x34, 6000);
  EXPECT_EQ(chip.pit.next_edge(6000), Pit::kNever);
  chip.bus.write(0x40, 0x10, 6001);
  EXPECT_EQ(chip.pit.next_edge(6001), Pit::kNever);
  chip.bus.write(0x40, 0x00, 6002);  // 0010h
  EXPECT_EQ(chip.pit.next_edge(6002), 6018);
}

TEST(Pit, TellsEachOutputWhenItsCounterIsStoppedOrLoaded) {
  TimerChip chip;
  Told irq0, speaker;
  chip.pit.connect(0, &irq0);
  chip.pit.connect(2, &speaker);
  chip.program0(1000, 10, 11, 12);  // stopped at 10, loaded at 12 (not at the low byte)
  chip.bus.write(0x43, 0x04, 20);   // a latch changes nothing
  chip.bus.write(0x43, 0x74, 21);   // counter 1: not modelled
  chip.bus.write(0x41, 0x55, 22);
  chip.bus.write(0x43, 0xB6, 30);  // counter 2, low then high, mode 3
  chip.bus.write(0x42, 0xA9, 31);
  chip.bus.write(0x42, 0x04, 32);
  chip.bus.write(0x43, 0x90, 40);  // counter 2, low byte only: a count in one write
  chip.bus.write(0x42, 0x20, 41);
  EXPECT_EQ(irq0.at, (std::vector<int64_t>{10, 12}));
  EXPECT_EQ(speaker.at, (std::vector<int64_t>{30, 32, 40, 41}));
  EXPECT_EQ(chip.pit.divisor(2), 0x20u);
  EXPECT_EQ(chip.bus.read(0x41, 50), 0xFF);
  EXPECT_EQ(chip.bus.read(0x43, 50), 0xFF);
}

TEST(Pic, HoldsOneRequestAndHandsItOverOnlyUnmaskedAndNotInService) {
  PortBus bus;
  Pic pic(bus);
  EXPECT_FALSE(pic.ready());
  EXPECT_TRUE(pic.raise_irq0());
  EXPECT_FALSE(pic.raise_irq0());  // the request register holds one: this one is lost
  EXPECT_EQ(bus.read(0x20, 0), 1);
  EXPECT_EQ(bus.read(0x21, 0), 0xB8);
  bus.write(0x21, 0xB9, 0);  // IRQ 0 masked: held, not handed over
  EXPECT_FALSE(pic.ready());
  bus.write(0x21, 0xB8, 0);
  ASSERT_TRUE(pic.ready());
  pic.acknowledge();
  EXPECT_EQ(bus.read(0x20, 0), 0);
  EXPECT_FALSE(pic.ready());
  EXPECT_TRUE(pic.raise_irq0());
  EXPECT_FALSE(pic.ready());  // the first is still in service
}

TEST(Pic, OnlyANonSpecificOrLevelZeroEoiEndsTheInterruptInService) {
  struct Case {
    uint8_t command;
    bool ends;
  } cases[] = {
      {0x20, true},   // non-specific EOI
      {0x60, true},   // specific EOI, level 0
      {0x61, false},  // specific EOI, level 1
      {0xE0, false},  // rotate on specific EOI
      {0x11, false},  // ICW1
      {0x0B, false},  // OCW3: read the in-service register
  };
  for (const Case& c : cases) {
    PortBus bus;
    Pic pic(bus);
    pic.raise_irq0();
    pic.acknowledge();
    pic.raise_irq0();
    bus.write(0x20, c.command, 0);
    EXPECT_EQ(pic.ready(), c.ends) << std::hex << static_cast<int>(c.command);
  }
}

}  // namespace
}  // namespace torvak::test
