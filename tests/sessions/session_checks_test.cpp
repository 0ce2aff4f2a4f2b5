// SPDX-License-Identifier: GPL-3.0-or-later
// The session checks fail when what they check is broken: a short station run, its state
// spoilt between two passes the way a fault of the station would leave it.
#include "session_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/formats/key_names.h"
#include "session_driver.h"
#include "shell/main_menu.h"
#include "sim_machine.h"

namespace torvak::sessions {
namespace {

struct Spoilt {
  const char* what;
  std::function<void(Program&, const std::filesystem::path&)> spoil;
  const char* reported;  // a part of the failure it gives; "" for none
};

class SessionChecksTest : public ::testing::TestWithParam<Spoilt> {};

TEST_P(SessionChecksTest, ReportWhatIsBroken) {
  test::TempDir dir;
  SessionHost host;
  PcConfig config;
  config.workdir = dir.path();
  Pc pc(host, config);
  Program p(pc);
  SessionChecks checks(p, dir.path(), pc.vector8());
  pc.set_port_observer(&checks);
  pc.set_file_observer(&checks);
  pc.set_speaker_sink(&checks);
  host.checks = &checks;
  const auto key = [&host](double t, std::string_view name) {
    const auto k = key_by_name(name);
    host.sim.key_at(cycles(t), k->character, k->scan_code);
  };
  key(1.5, "1");
  key(1.55, "ENTER");
  key(2.0, "F11");
  host.sim.at(cycles(3.0), [&p, &dir](Pc&) { GetParam().spoil(p, dir.path()); });
  key(4.0, "ESC");
  key(4.5, "4");
  key(4.55, "ENTER");
  run_program(p);
  checks.after_run();

  std::string failures;
  for (const std::string& f : checks.failures()) failures += f + "\n";
  if (*GetParam().reported == '\0') {
    EXPECT_EQ(failures, "");
  } else {
    EXPECT_NE(failures.find(GetParam().reported), std::string::npos) << failures;
  }
  EXPECT_GT(checks.passes_checked(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionChecksTest,
    ::testing::Values(
        Spoilt{"Nothing", [](Program&, const std::filesystem::path&) {}, ""},
        Spoilt{"TextLength", [](Program& p, const std::filesystem::path&) { p.text.tx_len = 3; },
               "with tx_len 3"},
        Spoilt{"Capture",
               [](Program& p, const std::filesystem::path&) { p.capture.capture_open = 0; },
               "capture indicator \"S1\" where \"  \""},
        Spoilt{"Message",
               [](Program& p, const std::filesystem::path&) { p.message.message_open = 1; },
               "message_open without its file open"},
        Spoilt{"TimerLeft",
               [](Program& p, const std::filesystem::path&) { p.timer.timer_installed = 0; },
               "tick handler still on vector 8 after the station run"},
        Spoilt{"CaptureCut",
               [](Program&, const std::filesystem::path& dir) {
                 std::filesystem::resize_file(dir / "HELLRX1.HRX", 10);  // bytes lost
               },
               "on disk at the end of the pass"},
        Spoilt{"TuneInReceive",
               [](Program& p, const std::filesystem::path&) { p.tx.tune_ticks = 100; },
               "line set to F5h in receive"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace torvak::sessions
