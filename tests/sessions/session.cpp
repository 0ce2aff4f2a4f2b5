// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/band/sim_band.h"
#include "host/band/sim_radio.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "session_checks.h"
#include "session_driver.h"
#include "session_files.h"
#include "session_plan.h"
#include "session_random.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "sim_machine.h"

namespace torvak::sessions {

namespace {

// The files the session starts from.
void write_files(Random& random, const SessionPlan& plan, const test::TempDir& dir,
                 std::string& log) {
  if (plan.settings_directory) {
    std::filesystem::create_directory(dir.path() / kSettingsFileName);
    log += "  Torvak.ini is a directory\n";
  } else if (random.chance(0.1)) {
    log += "  no Torvak.ini\n";
  } else {
    std::string shown;
    dir.write(kSettingsFileName, random_settings(random, shown));
    log += "  Torvak.ini: " + shown + "\n";
  }
  for (int digit = 0; digit <= 9; ++digit) {
    const std::string name = "HELLMSG" + std::to_string(digit) + ".TXT";
    const int kind = random.weighted({35, 5, 60});
    if (kind == 0) continue;
    if (kind == 1) {
      std::filesystem::create_directory(dir.path() / name);
      log += "  " + name + " is a directory\n";
      continue;
    }
    const std::string text = random_message(random);
    dir.write(name, text);
    log += "  " + name + ": " + printable(text, 60) + "\n";
  }
  for (const char* name : {"R1.HRX", "R2.HRX", "R3.HRX", "HELLRX1.HRX"}) {
    if (random.chance(0.3)) continue;
    const std::string bytes = random_replay(random);
    dir.write(name, bytes);
    log += "  " + std::string(name) + ": " + std::to_string(bytes.size()) + " bytes\n";
  }
}

// The settings the run left, read back and written again, give the same file.
void check_saved_settings(const test::TempDir& dir, const Settings& left,
                          std::vector<std::string>& failures) {
  const std::string saved = dir.read(kSettingsFileName);
  SimHost host;
  PcConfig config;
  config.workdir = dir.path();
  Pc pc(host, config);
  auto reread = std::make_unique<Program>(pc);
  load_settings(*reread);
  const Settings& s = reread->settings;
  const auto same = [](float a, float b) { return format("%f", a) == format("%f", b); };
  if (s.videomode != left.videomode || s.resolution != left.resolution ||
      s.row_space != left.row_space || s.tone_freq != left.tone_freq ||
      s.detector != left.detector || s.ad_offset != left.ad_offset || s.tone_on != left.tone_on ||
      s.inv_screen != left.inv_screen || s.det_scale != left.det_scale ||
      s.extra_res != left.extra_res || s.screen_green != left.screen_green ||
      s.text_red != left.text_red || !same(s.symbolrate_ms, left.symbolrate_ms) ||
      !same(s.wpm, left.wpm)) {
    failures.push_back("Torvak.ini does not read back as the settings the run left: " +
                       printable(saved, 200));
  }
  save_settings(*reread);
  if (dir.read(kSettingsFileName) != saved) {
    failures.push_back("Torvak.ini changes when it is read and written again");
  }
}

}  // namespace

std::string rerun_command(uint64_t seed) {
  return "build/tests/test_sessions --seed " + std::to_string(seed);
}

SessionResult run_session(uint64_t seed) {
  SessionResult result;
  result.seed = seed;
  Random random(seed);
  test::TempDir dir;
  const SessionPlan plan = plan_session(random);

  std::string log = "session seed " + std::to_string(seed) + "\nfault plan:\n";
  if (plan.settings_directory) log += "  Torvak.ini is a directory\n";
  log += plan.band ? "  the simulated band on the port, on from the start\n"
                   : "  the simulated radio alone on the port\n";
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    log += "  run " + std::to_string(i + 1) + ": " + describe(plan.runs[i]) + "\n";
  }
  log += "files:\n";
  write_files(random, plan, dir, log);
  log += "what happened:\n";

  std::vector<std::string> failures;
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    const int run = static_cast<int>(i + 1);
    SessionHost host;
    PcConfig config;
    config.workdir = dir.path();
    Pc pc(host, config);
    SimRadio radio(seed * 4 + i);
    SimBand band(seed * 4 + i);
    if (plan.band) {
      pc.plug_lpt(&band);
      band.set_on(0, true);
    } else {
      pc.plug_lpt(&radio);
    }
    auto program = std::make_unique<Program>(pc);
    SessionChecks checks(*program, dir.path(), pc.vector8());
    pc.set_port_observer(&checks);
    pc.set_file_observer(&checks);
    pc.set_speaker_sink(&checks);
    host.checks = &checks;
    RunDriver driver(run, plan.runs[i], random, log, host, pc, *program,
                     plan.band ? band.radio() : radio, plan.band ? &band : nullptr, checks,
                     dir.path());
    driver.start();

    std::optional<std::string> broke;
    try {
      run_program(*program);
    } catch (const VirtualTimeOut&) {
      broke = format("the program hangs: still running at %.1f s of virtual time",
                     seconds(host.sim.now()));
    } catch (const std::exception& e) {
      broke = std::string("exception out of the program: ") + e.what();
    }
    host.checks = nullptr;
    result.virtual_seconds += seconds(host.sim.now());
    result.passes += checks.passes_checked();
    result.coverage += checks.coverage();
    result.coverage.late_ticks += pc.tick_counts().late;
    result.coverage.dropped_ticks += pc.tick_counts().dropped;
    if (!broke) checks.after_run();

    const auto prefix = "run " + std::to_string(run) + ": ";
    for (const std::string& f : checks.failures()) failures.push_back(prefix + f);
    if (broke) {
      failures.push_back(prefix + *broke);
      break;
    }
    if (plan.settings_directory) {
      if (!std::filesystem::is_directory(dir.path() / kSettingsFileName)) {
        failures.push_back(prefix + "the directory Torvak.ini is gone");
      }
    } else if (!driver.disk_limited()) {
      std::vector<std::string> saved;
      check_saved_settings(dir, program->settings, saved);
      for (const std::string& f : saved) failures.push_back(prefix + f);
    }
    if (!failures.empty()) break;
  }

  result.passed = failures.empty();
  std::string report;
  if (!result.passed) {
    report = "session seed " + std::to_string(seed) + " FAILED:\n";
    for (const std::string& f : failures) report += "  " + f + "\n";
  }
  report += log;
  report += format("%.1f s of virtual time, ", result.virtual_seconds) +
            std::to_string(result.passes) + " station passes checked\n" +
            describe(result.coverage) + "\n";
  report += "run it again: " + rerun_command(seed) + "\n";
  result.report = report;
  return result;
}

}  // namespace torvak::sessions
