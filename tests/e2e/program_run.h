// SPDX-License-Identifier: GPL-3.0-or-later
// A whole program run on the simulated PC, from start-up through the start menu, with
// a settings file of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/band/sim_radio.h"
#include "shell/main_menu.h"
#include "support/key_script.h"

namespace torvak::test {

// The station screen's rows in video mode 0.
inline constexpr int kStatsRow = 24;
inline constexpr int kTextRow = 26;
inline constexpr int kKeys1 = 28;
inline constexpr int kKeys2 = 29;

// The screen as the station left it: at the tick timer's removal, the last write of the
// counter-0 mode (nothing is drawn after the key that ends the run).
class ScreenAtExit final : public PortObserver {
 public:
  explicit ScreenAtExit(Pc& pc) : pc_(pc) {}
  void port_written(int64_t, uint16_t port, uint8_t value) override {
    if (port != 0x43 || value != 0x34 || !pc_.graphics_mode()) return;
    pc_.snapshot_rgb(rgb);
    width = pc_.screen_width();
  }
  std::vector<uint32_t> rgb;
  int width = 0;

 private:
  Pc& pc_;
};

class ProgramRun : public ::testing::Test {
 protected:
  static int64_t seconds(double s) { return SimMachine::seconds(s); }

  // Torvak.ini holding the defaults, with the value of each (1-based) line given replaced.
  void settings(const std::vector<std::pair<int, std::string>>& values) {
    std::string lines[18] = {"0",  "8.163000", "2",  "1", "16.000000", "800", "0", "32", "0",
                             "32", "32",       "32", "1", "110",       "0",   "0", "0",  "0"};
    for (const auto& [line, value] : values) lines[line - 1] = value;
    std::string file;
    for (const std::string& value : lines) file += std::string(18, '.') + ":  " + value + " \r\n";
    m.dir.write("Torvak.ini", file);
  }
  // Start-menu item 1 (the menu is up one second after start-up).
  void start_station(double t) {
    press(m, t, "1");
    press(m, t + 0.05, "ENTER");
  }
  // ESC, then item 4; runs the whole program.
  void finish(double t) {
    press(m, t, "ESC");
    press(m, t + 0.2, "4");
    press(m, t + 0.25, "ENTER");
    run_program(p);
  }

  SimMachine m;
  Program& p = m.program;
};

}  // namespace torvak::test
