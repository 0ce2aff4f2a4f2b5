// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station_status_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/sim/sim_host.h"
#include "program/program.h"
#include "support/station_status_value.h"

namespace torvak {
namespace {

using test::status;

// The status is read from the program's own records.
TEST(StationStatus, ReadsTheProgramsState) {
  SimHost host;
  Pc pc(host, PcConfig{});
  Program p(pc);
  using A = StationActivity;
  EXPECT_EQ(read_station_status(p), status(A::menu));

  p.station.station_running = 1;
  EXPECT_EQ(read_station_status(p), status(A::receive));
  p.tx.tx_mode = TxMode::kHell;
  EXPECT_EQ(read_station_status(p), status(A::hell_transmit));
  p.tx.tune_ticks = 3;
  EXPECT_EQ(read_station_status(p), status(A::tune));
  p.tx.tune_ticks = 0;
  p.tx.tx_mode = TxMode::kCw;
  EXPECT_EQ(read_station_status(p), status(A::cw_transmit));

  // A capture name counts only while the file is open.
  std::strcpy(p.capture.capture_name, "HELLRX2.HRX");
  EXPECT_EQ(read_station_status(p), status(A::cw_transmit));
  p.capture.capture_open = 1;
  EXPECT_EQ(read_station_status(p), status(A::cw_transmit, "HELLRX2.HRX"));

  p.tx.tx_mode = TxMode::kReceive;
  p.replay.replay_mode = 1;
  std::strcpy(p.replay.replay_name, "ABCDEFGHIJKLMNOPQRST");  // the longest a user types
  EXPECT_EQ(read_station_status(p), status(A::replay, "HELLRX2.HRX", "ABCDEFGHIJKLMNOPQRST"));

  // Back in the start menu nothing of the run is shown.
  p.station.station_running = 0;
  EXPECT_EQ(read_station_status(p), status(A::menu));
}

}  // namespace
}  // namespace torvak
