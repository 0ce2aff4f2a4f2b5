// SPDX-License-Identifier: GPL-3.0-or-later
// The Hell modes' symbol rates, and Torvak.ini as a run under --mode shows it to the
// program: the mode's timing read, everything else as the file has it, and the file left
// as a run without --mode leaves it (or with the mode's timing, when asked).
#include "tools/mode_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/tick_timer.h"
#include "host/audio/hell_mode.h"
#include "host/common/hell_rates.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/settings.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

int32_t program_divisor(float symbolrate_ms, int16_t resolution) {
  const TickDivisor d = tick_divisor(symbolrate_ms / static_cast<float>(2 * resolution));
  return d.high * 256 + d.low;
}

// Every mode at every resolution: the divisor the program computes from the value, as
// the settings file stores it ("%f"), is the whole number of counts nearest the mode's
// tick, and the settings take the value as it is.
TEST(HellMode, SymbolRateGivesTheDivisorNearestTheModesTick) {
  for (const HellMode& mode : hell_modes()) {
    for (int16_t resolution = 1; resolution <= 4; ++resolution) {
      SCOPED_TRACE(testing::Message() << mode.name << " at resolution " << resolution);
      const float value = symbolrate_ms_for(mode.half_dots_per_second, resolution);
      char stored[32];
      std::snprintf(stored, sizeof stored, "%f", static_cast<double>(value));
      const float read_back = decimal_float(stored);
      const double ideal = kTimerInputHz / (mode.half_dots_per_second * resolution);
      EXPECT_EQ(program_divisor(read_back, resolution), std::lround(ideal));
      Settings settings;
      settings.resolution = resolution;
      settings.symbolrate_ms = read_back;
      limit_settings(settings);
      EXPECT_EQ(settings.symbolrate_ms, read_back);
    }
  }
}

// The values the README's table gives, at the resolution each mode runs at by default.
TEST(HellMode, DocumentedSymbolRates) {
  const struct {
    const char* mode;
    int16_t resolution;
    float symbolrate_ms;
    int32_t divisor;
  } documented[] = {{"feld", 2, 8.165f, 2435},   {"feld", 1, 8.164f, 4870},
                    {"slow", 2, 65.309f, 19481}, {"x5", 1, 1.6334f, 974},
                    {"x9", 1, 0.908f, 541},      {"fsk245", 2, 8.165f, 2435}};
  for (const auto& d : documented) {
    SCOPED_TRACE(d.mode);
    const HellMode& mode = *find_hell_mode(d.mode);
    EXPECT_EQ(symbolrate_ms_for(mode.half_dots_per_second, d.resolution), d.symbolrate_ms);
    EXPECT_EQ(program_divisor(d.symbolrate_ms, d.resolution), d.divisor);
  }
  EXPECT_EQ(find_hell_mode("x9")->resolution, 1);
  EXPECT_EQ(find_hell_mode("feld")->resolution, 0);
  EXPECT_EQ(find_hell_mode("hell80"), nullptr);
}

// The simulated band sends at the symbol the station's settings start from.
TEST(HellRates, TheBandKeysAtTheStationsDefaultSymbol) {
  EXPECT_EQ(Settings{}.symbolrate_ms, static_cast<float>(kStationSymbolMicros) / 1000.0f);
}

TEST(SettingsReads, PiecesAreTheProgramsLineReads) {
  const std::string long_line(60, 'x');
  EXPECT_EQ(settings_reads("a\r\nb\rc\n" + long_line +
                           "\r\nend\x1A"
                           "after"),
            (std::vector<std::string>{"a\n", "b\rc\n", std::string(49, 'x'),
                                      std::string(11, 'x') + "\n", "end"}));
  EXPECT_TRUE(settings_reads("").empty());
}

// One station program's settings, loaded and saved, in `dir` through `view`.
struct SettingsRun {
  SettingsRun(const std::filesystem::path& dir, FileView* view) {
    PcConfig config;
    config.workdir = dir;
    config.lpt_base = 0;
    config.file_view = view;
    pc = std::make_unique<Pc>(host, config);
    program = std::make_unique<Program>(*pc);
    load_settings(*program);
  }
  SimHost host;
  std::unique_ptr<Pc> pc;
  std::unique_ptr<Program> program;
};

const std::string kUsersFile =
    "Videomode    (0-3):  2 \r\nSymbolrate 8.163ms:  8.1 \r\nResolution   (1-4):  3 \r\n"
    "Row Space    (0-9):  4 \r\nWpm (CW)          :  22.5 \r\n";

struct ViewCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no Torvak.ini
  const char* mode;
  int16_t resolution;  // what the program runs at through the view
};

// The program reads the mode's timing and the rest of the user's settings; at the end
// the file is the one a run without --mode leaves, F-key states and all (with
// --mode-save, that file with the mode's timing).
TEST(ModeSettingsView, ProgramRunsAtTheModesTimingAndTheFileKeepsTheUsers) {
  const ViewCase cases[] = {
      {"no file", std::nullopt, "x9", 1},
      {"no file, the user's resolution", std::nullopt, "slow", 2},
      {"the user's file", kUsersFile, "x5", 1},
      {"the user's file and resolution", kUsersFile, "feld", 3},
      {"one line", std::string("Videomode    (0-3):  1"), "fsk105", 2},
      {"a long first line", std::string(70, '7') + "\r\n 5 \r\n 1 \r\n", "x9", 1},
      {"a resolution to be limited",
       std::string("V\r\nS:                  8.163\r\n"
                   "R:                  9\r\n"),
       "slow", 4},
  };
  for (const ViewCase& c : cases) {
    for (const bool save : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (save ? ", saved" : ""));
      const HellMode& mode = *find_hell_mode(c.mode);
      TempDir plain, viewed;
      if (c.file) {
        plain.write("Torvak.ini", *c.file);
        viewed.write("Torvak.ini", *c.file);
      }
      ModeSettingsView view(mode, save);
      EXPECT_EQ(station_resolution(viewed.path(), &view), c.resolution);
      SettingsRun without(plain.path(), nullptr);
      SettingsRun with(viewed.path(), &view);
      const float symbolrate = symbolrate_ms_for(mode.half_dots_per_second, c.resolution);
      EXPECT_EQ(with.program->settings.resolution, c.resolution);
      EXPECT_EQ(with.program->settings.symbolrate_ms, symbolrate);
      EXPECT_EQ(with.program->settings.videomode, without.program->settings.videomode);
      EXPECT_EQ(with.program->settings.row_space, without.program->settings.row_space);
      EXPECT_EQ(viewed.read("Torvak.ini"), c.file.value_or(""));  // untouched while running
      // A run changes its F-key states; both save.
      without.program->settings.inv_screen = with.program->settings.inv_screen = 1;
      save_settings(*without.program);
      if (save) {
        without.program->settings.symbolrate_ms = symbolrate;
        without.program->settings.resolution = c.resolution;
        save_settings(*without.program);
      }
      save_settings(*with.program);
      EXPECT_EQ(viewed.read("Torvak.ini"), plain.read("Torvak.ini"));
    }
  }
}

}  // namespace
}  // namespace torvak::test
