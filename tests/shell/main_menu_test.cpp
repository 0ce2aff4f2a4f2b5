// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the start menu, the help pages and the ways out, run from the entry.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/formats/screen_dump.h"
#include "shell_script.h"
#include "sim_machine.h"

namespace torvak {
namespace {

using namespace test;

// The start menu as drawn, rows 1 to 25.
std::vector<std::string> menu_screen() {
  std::vector<std::string> rows(25, std::string(80, ' '));
  const auto box = [&](std::size_t top, std::size_t bottom, std::size_t right) {
    rows[top - 1].replace(0, right, kTL + std::string(right - 2, kH) + kTR);
    rows[bottom - 1].replace(0, right, kBL + std::string(right - 2, kH) + kBR);
    for (std::size_t r = top + 1; r < bottom; ++r) {
      rows[r - 1][0] = kV;
      rows[r - 1][right - 1] = kV;
    }
  };
  const auto text = [&](std::size_t row, std::size_t col, const std::string& s) {
    rows[row - 1].replace(col - 1, s.size(), s);
  };
  box(1, 9, 80);
  text(3, 30, "VORANDEL");
  text(5, 35, "TORVAK");
  text(7, 31, "V1.1 26-05-2000");
  box(13, 20, 31);
  text(14, 4, "1. START HELL");
  text(15, 4, "2. REPLAY");
  text(16, 4, "3. EXPLANATION");
  text(17, 4, "4. END");
  return rows;
}

std::vector<std::string> screen(const SimMachine& m) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(m.row_text(r));
  return rows;
}

bool shows_menu(const SimMachine& m) { return !m.pc.graphics_mode() && screen(m) == menu_screen(); }

// Runs the program to its end; a run that hangs is stopped after a minute of
// virtual time and fails.
void run(SimMachine& m) {
  m.host.quit_at(SimMachine::seconds(60));
  run_program(m.program);
  EXPECT_LT(m.pc.now(), SimMachine::seconds(60)) << "the program did not end by itself";
}

int crlf_lines(const std::string& file) {
  int lines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos;
       at = file.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

void expect_final_screen(const SimMachine& m) {
  EXPECT_EQ(m.pc.video_mode(), 0x03);
  EXPECT_TRUE(m.pc.cursor_visible());
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const TextCell cell = m.pc.text_cell(r, c);
      ASSERT_EQ(cell.ch, ' ') << r << "," << c;
      ASSERT_EQ(cell.attr, 0x07) << r << "," << c;
    }
  }
}

TEST(StartUpTest, PortAddressLineStaysOneSecondThenTheMenu) {
  struct Case {
    uint16_t base;
    const char* line;
  };
  const Case cases[] = {{0x378, "LPT1 adres: 378H"},
                        {0x278, "LPT1 adres: 278H"},
                        {0x3BC, "LPT1 adres: 3bcH"},
                        {0, "LPT1 adres: 0H"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SimMachine m(c.base);
    // Sampled every millisecond of virtual time: from its first showing the
    // line stays at least a second, until the menu replaces it.
    double printed = -1.0, gone = -1.0;
    for (int ms = 0; ms < 1200; ++ms) {
      at(m, ms / 1000.0, [&, ms] {
        const bool line = m.row_text(9) == row_of({{10, c.line}});
        if (line && printed < 0) printed = ms / 1000.0;
        if (!line && printed >= 0 && gone < 0) gone = ms / 1000.0;
      });
    }
    at(m, 1.2, [&] { EXPECT_TRUE(shows_menu(m)); });
    press(m, 1.3, {"4", "ENTER"});
    run(m);
    ASSERT_GE(printed, 0.0);
    ASSERT_GE(gone, 0.0);
    EXPECT_GE(gone - printed, 1.0);
    EXPECT_LT(gone - printed, 1.1);
    EXPECT_EQ(m.program.shell.lpt_base, c.base);
    EXPECT_EQ(m.program.shell.lpt_status_port, c.base + 1);
    // Start-up, menu and exit leave the printer port alone.
    EXPECT_TRUE(m.ports.to_port(c.base).empty());
  }
}

TEST(StartUpTest, TablesBlankLineAndSettingsAreReady) {
  SimMachine m;
  m.dir.write("Torvak.ini", "Videomode    (0-3):  2 \r\n");
  at(m, 1.2, [&] {
    EXPECT_EQ(m.program.settings.videomode, 2);
    EXPECT_EQ(std::string(m.program.shell.blank_line), std::string(69, ' '));
    EXPECT_EQ(m.program.morse.entry[69], 2);  // E
    EXPECT_STREQ(m.program.glyphs.slot[1], "00000000000000E");
  });
  press(m, 1.3, {"4", "ENTER"});
  run(m);
}

TEST(MainMenuTest, MenuScreenCellByCell) {
  SimMachine m;
  at(m, 1.2, [&] {
    EXPECT_EQ(screen(m), menu_screen());
    EXPECT_EQ(m.pc.text_cell(2, 29).attr, 0x17);
    EXPECT_EQ(m.pc.text_cell(24, 79).attr, 0x17);
    EXPECT_TRUE(m.pc.cursor_visible());
    EXPECT_EQ(m.pc.cursor_row(), 18);  // the field at row 19, column 4
    EXPECT_EQ(m.pc.cursor_col(), 3);
  });
  press(m, 1.3, {"4", "ENTER"});
  run(m);
}

TEST(MainMenuTest, EndWritesTheSettingsAndLeavesAClearScreen) {
  SimMachine m;
  at(m, 1.2, [&] { EXPECT_FALSE(m.dir.exists("Torvak.ini")); });
  press(m, 1.3, {"4", "ENTER"});
  run(m);
  const std::string file = m.dir.read("Torvak.ini");
  EXPECT_EQ(crlf_lines(file), 30);
  EXPECT_EQ(file.substr(0, 25), "Videomode    (0-3):  0 \r\n");
  expect_final_screen(m);
}

TEST(MainMenuTest, OtherAnswersRedrawTheMenu) {
  const std::initializer_list<std::string_view> answers[] = {
      {"ESC"},   {"+", "ENTER"}, {"-", "ENTER"}, {".", "ENTER"},
      {"ENTER"}, {"5", "ENTER"}, {"0", "ENTER"}, {"A", "ENTER"}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(std::string(*answer.begin()));
    SimMachine m;
    const double done = press(m, 1.3, answer);
    at(m, done + 0.1, [&] {
      EXPECT_TRUE(shows_menu(m));  // the field is empty again
    });
    press(m, done + 0.2, {"4", "ENTER"});
    run(m);
    EXPECT_TRUE(m.dir.exists("Torvak.ini"));
  }
}

TEST(MainMenuTest, ItemOneRunsTheStationInNormalMode) {
  const std::initializer_list<std::string_view> answers[] = {{"1", "ENTER"}, {"1", "2", "ENTER"}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.size());
    SimMachine m;
    m.program.replay.replay_mode = 1;  // as an earlier replay leaves it
    press(m, 1.3, answer);
    at(m, 2.0, [&] {
      EXPECT_TRUE(m.pc.graphics_mode());
      EXPECT_EQ(m.program.station.station_running, 1);
      EXPECT_EQ(m.program.replay.replay_mode, 0);
    });
    press(m, 2.5, {"ESC"});
    at(m, 3.0, [&] { EXPECT_TRUE(shows_menu(m)); });
    press(m, 3.1, {"4", "ENTER"});
    run(m);
    expect_final_screen(m);
  }
}

TEST(MainMenuTest, ItemTwoOpensTheReplayMenu) {
  SimMachine m;
  press(m, 1.3, {"2", "ENTER"});
  at(m, 1.6, [&] {
    EXPECT_EQ(
        m.row_text(1),
        row_of({{1, std::string{kV}}, {25, "REPLAY SAVED HELL DATA"}, {80, std::string{kV}}}));
  });
  press(m, 1.7, {"ESC"});
  at(m, 1.9, [&] { EXPECT_TRUE(shows_menu(m)); });
  press(m, 2.0, {"4", "ENTER"});
  run(m);
}

// A help page as the headless run's expected screen dump holds it: the one copy of the
// pages' texts in the tests.
std::string help_page(int page) {
  const std::string path =
      std::string(TORVAK_HEADLESS_EXPECTED) + "/help" + std::to_string(page) + ".txt";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HelpPagesTest, ThreePagesEachLeftByAnyKey) {
  SimMachine m;
  const auto page = [&](int n) {
    return [&m, n] {
      EXPECT_EQ(screen_text(m.pc), help_page(n)) << "page " << n;
      EXPECT_FALSE(m.pc.cursor_visible()) << "page " << n;
    };
  };
  press(m, 1.3, {"3", "ENTER"});
  at(m, 1.5, page(1));
  press(m, 1.6, {"x"});
  at(m, 1.8, page(2));
  press(m, 1.9, {"F1"});
  at(m, 2.1, page(3));
  press(m, 2.2, {"1"});  // leaves page 3 and must not reach the menu's field
  at(m, 2.4, [&] {
    EXPECT_TRUE(shows_menu(m));
    EXPECT_TRUE(m.pc.cursor_visible());
  });
  press(m, 2.5, {"4", "ENTER"});
  run(m);
}

TEST(HelpPagesTest, ExtendedAndEscapeKeysTurnThePagesToo) {
  SimMachine m;
  press(m, 1.3, {"3", "ENTER", "ESC", "F12", "ALT+BACKSPACE"});
  at(m, 2.0, [&] { EXPECT_TRUE(shows_menu(m)); });
  press(m, 2.1, {"4", "ENTER"});
  run(m);
}

TEST(HostQuitTest, QuitInTheStationLeavesItCleanly) {
  SimMachine m;
  m.program.settings.tone_on = 1;
  press(m, 1.3, {"1", "ENTER"});
  press(m, 2.0, {"F2"});  // transmitting when the host stops the program
  m.host.quit_at(SimMachine::seconds(3.0));
  run_program(m.program);
  EXPECT_LT(m.pc.now(), SimMachine::seconds(3.1));
  EXPECT_EQ(m.program.station.station_running, 0);
  EXPECT_EQ(m.pc.lpt_data(), 0xF9);
  EXPECT_EQ(m.program.timer.timer_installed, 0);
  EXPECT_NE(m.dir.read("Torvak.ini").find("F6 Tone_on   (0-1):  1 \r\n"), std::string::npos);
  expect_final_screen(m);
}

TEST(HostQuitTest, QuitInAReplayClosesTheFile) {
  SimMachine m;
  m.dir.write("CAP.HRX", std::string(5000, '\x80'));
  press(m, 1.3, {"2", "ENTER"});
  press(m, 1.6, {"c", "a", "p", ".", "h", "r", "x", "ENTER"});
  at(m, 2.5, [&] {
    EXPECT_EQ(m.program.replay.replay_mode, 1);
    EXPECT_GE(m.program.replay.replay_file, 0);
  });
  m.host.quit_at(SimMachine::seconds(3.0));
  run_program(m.program);
  EXPECT_EQ(m.program.replay.replay_file, -1);
  EXPECT_EQ(m.program.station.station_running, 0);
  EXPECT_TRUE(m.dir.exists("Torvak.ini"));
  expect_final_screen(m);
}

TEST(HostQuitTest, QuitInTheMenuSavesTheSettings) {
  SimMachine m;
  m.host.quit_at(SimMachine::seconds(1.5));
  run_program(m.program);
  EXPECT_EQ(crlf_lines(m.dir.read("Torvak.ini")), 30);
  expect_final_screen(m);
}

}  // namespace
}  // namespace torvak
