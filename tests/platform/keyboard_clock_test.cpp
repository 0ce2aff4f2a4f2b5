// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard buffer, extended keys, quitting and idling, and the DOS clock.
#include <gtest/gtest.h>

#include "clock_host.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak::test {
namespace {

TEST(Keyboard, BiosBufferTakesFifteenKeysAndTheRestWaitInOrder) {
  Keyboard k;
  for (int i = 0; i < 20; ++i) k.push(static_cast<uint8_t>('a' + i), 0);
  k.fill();
  EXPECT_EQ(k.buffered(), 15);
  std::string read;
  while (k.pending()) {
    k.fill();
    read += static_cast<char>(k.read());
  }
  EXPECT_EQ(read, "abcdefghijklmnopqrst");
}

TEST(Keyboard, ExtendedKeyReadsAsZeroThenItsScanCode) {
  SimMachine m;
  m.pc.push_key(0, 0x3B);  // F1
  m.pc.push_key('x', 0x2D);
  ASSERT_TRUE(m.pc.key_waiting());
  EXPECT_EQ(m.pc.read_key(), 0);
  ASSERT_TRUE(m.pc.key_waiting());
  EXPECT_EQ(m.pc.read_key(), 0x3B);
  EXPECT_EQ(m.pc.read_key(), 'x');
  EXPECT_FALSE(m.pc.keys_pending());
}

TEST(Keyboard, ReadWaitsForAKeyAndAnEmptyTestIdlesToTheNextEvent) {
  SimMachine m;
  m.host.key_at(SimMachine::seconds(2), 'k', 0x25);
  EXPECT_EQ(m.pc.read_key(), 'k');
  EXPECT_GE(m.pc.now(), SimMachine::seconds(2));
  // Nothing waiting: the test lets time pass to the BIOS tick instead of spinning.
  const int64_t before = m.pc.now();
  EXPECT_FALSE(m.pc.key_waiting());
  EXPECT_EQ(m.pc.now(), (before / 65536 + 1) * 65536);
}

TEST(Keyboard, QuitRequestThrowsFromTheNextTest) {
  SimMachine m;
  m.pc.push_key('a', 0x1E);
  m.host.quit_at(100);
  EXPECT_TRUE(m.pc.key_waiting());
  m.pc.idle_until(200);
  EXPECT_THROW(m.pc.key_waiting(), HostQuit);
}

TEST(DosClock, CountsBiosTicksFromTheEpochInHundredths) {
  TempDir dir;
  ClockHost host;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
  // 12:00 is 786520 ticks after midnight (1800B0h / 2).
  EXPECT_EQ(pc.bios_data_word(0x6C), 786520 & 0xFFFF);
  EXPECT_EQ(pc.bios_data_word(0x6E), 786520 >> 16);
  EXPECT_EQ(pc.dos_time().seconds, 959342400u);
  struct Case {
    int ticks;
    uint32_t seconds;
    uint16_t millis;
  } cases[] = {{1, 0, 50}, {2, 0, 100}, {18, 0, 980}, {19, 1, 40}, {1092, 59, 970}};
  int done = 0;
  for (const Case& c : cases) {
    pc.idle_until(static_cast<int64_t>(c.ticks) * 65536);
    done = c.ticks;
    const DosTime t = pc.dos_time();
    EXPECT_EQ(t.seconds, 959342400u + c.seconds) << c.ticks;
    EXPECT_EQ(t.millis, c.millis) << c.ticks;
  }
  EXPECT_EQ(pc.bios_data_word(0x6C), (786520 + done) & 0xFFFF);
}

TEST(DosClock, StandsStillWhileTheProgramsHandlerDoesNotChain) {
  SimMachine m;
  m.pc.idle_until(10 * 65536);
  const DosTime before = m.pc.dos_time();
  m.pc.set_vector8(InterruptVector{[](void* c) { static_cast<Pc*>(c)->outb(0x20, 0x20); }, &m.pc});
  m.pc.idle_until(SimMachine::seconds(5));
  EXPECT_EQ(m.pc.dos_time().seconds, before.seconds);
  EXPECT_EQ(m.pc.dos_time().millis, before.millis);
}

TEST(DosClock, AWaitLoopOnTheClockIdlesRatherThanSpins) {
  SimMachine m;
  const DosTime start = m.pc.dos_time();
  int reads = 0;
  while (m.pc.dos_time().seconds < start.seconds + 1) ++reads;
  EXPECT_LT(reads, 40);  // about one reading per BIOS tick
  EXPECT_GE(m.pc.now(), SimMachine::seconds(1.0) - 65536);
}

}  // namespace
}  // namespace torvak::test
