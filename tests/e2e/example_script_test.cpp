// SPDX-License-Identifier: GPL-3.0-or-later
// The example session of the headless interface, run as the torvak executable runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/band/sim_band.h"
#include "host/sim/script.h"
#include "host/sim/script_run.h"
#include "shell/main_menu.h"
#include "sim_machine.h"

namespace torvak {
namespace {

TEST(ExampleScript, ReceivesCapturesSendsAndReplays) {
  std::ifstream in(std::string(TORVAK_TEST_DATA) + "/station_example.txt");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  ScriptError error;
  auto commands = parse_script(text, error);
  ASSERT_TRUE(commands.has_value()) << "line " << error.line << ": " << error.message;

  test::SimMachine m;
  for (ScriptCommand& c : *commands) {
    if (!c.file.empty()) c.file = (m.dir.path() / c.file).string();
  }
  m.dir.write("HELLMSG1.TXT", "CQ CQ DE TORVAK\r\n");
  SimBand band;
  m.pc.plug_lpt(&band);
  ScriptOutcome outcome;
  schedule_script(*commands, m.host, band, outcome);
  run_program(m.program);
  EXPECT_EQ(outcome.failed_line, 0) << outcome.message;

  // Three seconds of reception, one byte a tick, less the station's start (the first F11
  // is read once the graphics mode is set).
  EXPECT_NEAR(static_cast<double>(m.dir.read("HELLRX1.HRX").size()), 3.0 * 490.2, 15.0);
  // The message was sent whole: its 15 characters left the buffer, the carrier keyed.
  EXPECT_EQ(m.program.stats.hell_chars_sent, 15u);
  EXPECT_NE(m.dir.read("sent.txt").find("║ TX ║ _ "), std::string::npos);
  EXPECT_TRUE(m.dir.exists("received.png"));
  EXPECT_TRUE(m.dir.exists("replayed.png"));
  // Ended through item 4: the settings are written, the line is in receive.
  EXPECT_TRUE(m.dir.exists("Torvak.ini"));
  EXPECT_EQ(m.pc.lpt_data(), 0xF9);
}

}  // namespace
}  // namespace torvak
