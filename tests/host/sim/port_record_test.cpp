// SPDX-License-Identifier: GPL-3.0-or-later
// The record of port writes and the headless port log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim_machine.h"

namespace torvak {
namespace {

// Checks that each port write is recorded byte by byte with its time, and that PortLogFile prints
// such writes as text lines.
TEST(PortRecord, SeesEveryByteWrittenWithItsTimeLowPortFirst) {
  test::SimMachine m;
  m.pc.outb(0x378, 0xF9);
  // A word write splits in two: 0x34 goes to port 0x40, then 0x12 to 0x41.
  m.pc.outw(0x40, 0x1234);
  const std::vector<PortWrite>& w = m.ports.writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1].port, 0x40);
  EXPECT_EQ(w[1].value, 0x34);
  EXPECT_EQ(w[2].port, 0x41);
  EXPECT_EQ(w[2].value, 0x12);
  EXPECT_LT(w[0].cycles, w[1].cycles);
  EXPECT_EQ(m.ports.to_port(0x378), (std::vector<PortWrite>{w[0]}));
}

TEST(PortLogFile, WritesDecimalCyclesAndUpperCaseHex) {
  test::TempDir dir;
  const std::string path = (dir.path() / "ports.log").string();
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  PortLogFile log(file);
  log.port_written(0, 0x378, 0xF9);
  log.port_written(1193181, 0x43, 0x34);
  // This time does not fit in 32 bits, and the value 5 must print as 05.
  log.port_written(9000000000, 0x3BC, 0x05);
  // Closing flushes the buffered text before it is read back.
  std::fclose(file);
  EXPECT_EQ(dir.read("ports.log"), "0 378 F9\n1193181 43 34\n9000000000 3BC 05\n");
}

}  // namespace
}  // namespace torvak
