// SPDX-License-Identifier: GPL-3.0-or-later
// Torvak.ini: the bytes written, the reading rules and the limits applied on loading.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "sim_machine.h"

namespace torvak {
namespace {

using test::SimMachine;

// A whole-number setting as the file holds it: a 16-bit word, or a choice stored as one.
using WholeSetting = int (*)(const Settings&);
template <auto kField>
int word(const Settings& s) {
  return static_cast<int>(s.*kField);
}

// The file a first run leaves, as it is on disk.
const std::string kDefaultFile =
    "Videomode    (0-3):  0 \r\n"
    "Symbolrate 8.163ms:  8.163000 \r\n"
    "Resolution   (1-4):  2 \r\n"
    "Row Space    (0-9):  1 \r\n"
    "Wpm (CW)          :  16.000000 \r\n"
    "Tone_freq     (Hz):  800 \r\n"
    "Screen green(0-63):  0 \r\n"
    "Screen blue (0-63):  32 \r\n"
    "Screen red  (0-63):  0 \r\n"
    "Text green  (0-63):  32 \r\n"
    "Text blue   (0-63):  32 \r\n"
    "Text red    (0-63):  32 \r\n"
    "Detector     (0-1):  1 \r\n"
    "AD_offset(100-150):  110 \r\n"
    "F6 Tone_on   (0-1):  0 \r\n"
    "F7 Inv screen(0-1):  0 \r\n"
    "F8 Det Scale (0-2):  0 \r\n"
    "F9 Extra res (0-1):  0 \r\n"
    "=========================================\r\n"
    "Videomode 0: VGA 480*640 16 grey levels. \r\n"
    "Videomode 1: SVGA 480*640 64 grey levels. \r\n"
    "Videomode 2: SVGA 600*800 64 grey levels. \r\n"
    "Videomode 3: SVGA 768*1024 64 grey levels. \r\n"
    "Symbolrate 8.163 ms for standard Feldhell.\r\n"
    "2xResolution value is pixels per Symbol.\r\n"
    "Row space is space between two Hell display lines.\r\n"
    "Screen / Text colors: Text color only active in SVGA.\r\n"
    "Detector: 0 for on/off ZENTO detector 1 for A/D converter.\r\n"
    "AD-offset is A/D converter value for black.\r\n"
    "F6, F7, F8, F9 are stored here at program end.\r\n";

// The 18 value lines of the default file, without line ends.
std::string default_line(int number) {
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) start = kDefaultFile.find("\r\n", start) + 2;
  return kDefaultFile.substr(start, kDefaultFile.find("\r\n", start) - start);
}

// A settings file of the first `count` default lines, some replaced (given with
// their own line ends).
std::string settings_file(int count, const std::map<int, std::string>& replaced = {}) {
  std::string file;
  for (int line = 1; line <= count; ++line) {
    const auto it = replaced.find(line);
    file += it != replaced.end() ? it->second : default_line(line) + "\r\n";
  }
  return file;
}

Settings load(const std::string& file, Settings before = {}) {
  SimMachine m;
  m.dir.write("Torvak.ini", file);
  m.program.settings = before;
  load_settings(m.program);
  return m.program.settings;
}

std::string saved(const Settings& settings) {
  SimMachine m;
  m.program.settings = settings;
  save_settings(m.program);
  return m.dir.read("Torvak.ini");
}

TEST(SettingsFileTest, DefaultsAreWrittenByteForByte) {
  EXPECT_EQ(saved(Settings{}), kDefaultFile);
}

TEST(SettingsFileTest, MissingFileKeepsTheCurrentValues) {
  SimMachine m;
  m.program.settings.wpm = 22.0f;
  load_settings(m.program);
  EXPECT_EQ(m.program.settings.wpm, 22.0f);
  EXPECT_FALSE(m.dir.exists("Torvak.ini"));
}

TEST(SettingsFileTest, WrittenFileReadsBackUnchanged) {
  Settings s;
  s.videomode = 3;
  s.symbolrate_ms = 8.0f;
  s.resolution = 4;
  s.row_space = 9;
  s.wpm = 20.5f;
  s.tone_freq = 1000;
  s.screen_green = 63;
  s.text_red = 1;
  s.detector = Detector::kOnOff;
  s.ad_offset = 150;
  s.tone_on = 1;
  s.inv_screen = 1;
  s.det_scale = 2;
  s.extra_res = 1;
  const std::string file = saved(s);
  EXPECT_NE(file.find("Wpm (CW)          :  20.500000 \r\n"), std::string::npos);
  EXPECT_EQ(saved(load(file)), file);
}

TEST(SettingsFileTest, ValueLinesAreReadByTheirRules) {
  struct Case {
    const char* what;
    std::map<int, std::string> lines;
    WholeSetting field;
    int16_t expected;
  };
  const Case cases[] = {
      {"no trailing space, LF", {{4, "Row Space    (0-9):  5\n"}}, word<&Settings::row_space>, 5},
      {"no trailing space, CR LF",
       {{4, "Row Space    (0-9):  5\r\n"}},
       word<&Settings::row_space>,
       5},
      {"one space after the colon",
       {{6, "Tone_freq     (Hz): 900 \r\n"}},
       word<&Settings::tone_freq>,
       900},
      {"directly after the colon loses a digit",
       {{14, "AD_offset(100-150):800 \r\n"}},
       word<&Settings::ad_offset>,
       0},
      {"directly after the colon, one digit",
       {{13, "Detector     (0-1):1\r\n"}},
       word<&Settings::detector>,
       0},
      {"a line too short for a value field", {{13, "Detector\r\n"}}, word<&Settings::detector>, 0},
      {"the label is not read",
       {{7, "anything at all  :  17 \r\n"}},
       word<&Settings::screen_green>,
       17},
      {"a tab and a sign", {{8, "Screen blue (0-63):\t-3 \r\n"}}, word<&Settings::screen_blue>, -3},
      {"low 16 bits", {{9, "Screen red  (0-63):  70000 \r\n"}}, word<&Settings::screen_red>, 4464},
      {"digits up to the first other character",
       {{10, "Text green  (0-63):  12abc \r\n"}},
       word<&Settings::text_green>,
       12},
      {"no digits", {{11, "Text blue   (0-63):  x5 \r\n"}}, word<&Settings::text_blue>, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.field(load(settings_file(18, c.lines))), c.expected);
  }
}

TEST(SettingsFileTest, FloatsReadDecimalNumbers) {
  EXPECT_FLOAT_EQ(load(settings_file(5, {{5, "Wpm (CW)          :  20.5\n"}})).wpm, 20.5f);
  EXPECT_FLOAT_EQ(load(settings_file(5, {{5, "Wpm (CW)          :  2.5E1 \r\n"}})).wpm, 25.0f);
  EXPECT_FLOAT_EQ(load(settings_file(5, {{2, "Symbolrate 8.163ms:\t+9.75x\r\n"}})).symbolrate_ms,
                  9.75f);
  EXPECT_EQ(decimal_float("  -.5e"), -0.5f);
  EXPECT_EQ(decimal_float(" 7e+1"), 70.0f);
  // Only the decimal form: no hexadecimal, no inf or nan.
  EXPECT_EQ(decimal_float(" 0x10"), 0.0f);
  EXPECT_EQ(decimal_float(" inf"), 0.0f);
  EXPECT_EQ(decimal_float(" nan"), 0.0f);
  EXPECT_EQ(decimal_float(" ."), 0.0f);
  // Beyond the float range: the largest float, never an undefined conversion.
  EXPECT_EQ(decimal_float(" 1e39"), std::numeric_limits<float>::max());
  EXPECT_EQ(decimal_float(" -1e400"), -std::numeric_limits<float>::max());
}

TEST(SettingsFileTest, ShortFileSetsOnlyItsLines) {
  Settings before;
  before.tone_freq = 600;
  const Settings s = load(
      settings_file(5, {{1, "Videomode    (0-3):  2 \r\n"}, {5, "Wpm (CW)          :  25 \r\n"}}),
      before);
  EXPECT_EQ(s.videomode, 2);
  EXPECT_EQ(s.wpm, 25.0f);
  EXPECT_EQ(s.tone_freq, 600);
  EXPECT_EQ(s.ad_offset, 110);
  EXPECT_EQ(s.extra_res, 0);
  // The last line may lack its line end.
  EXPECT_EQ(load(settings_file(3) + "Row Space    (0-9):  5").row_space, 5);
}

TEST(SettingsFileTest, LongLineIsReadInPiecesThatCountAsLines) {
  // 49 characters, then the rest of the line: the rest feeds setting 2, and
  // every later setting takes the line before its own.
  std::string first = "Videomode    (0-3):  1";
  first += std::string(49 - first.size(), ' ');
  first += std::string(20, '.') + " 9.5 \r\n";
  const Settings s = load(settings_file(18, {{1, first},
                                             {2, "Symbolrate 8.163ms:  3 \r\n"},
                                             {3, "Resolution   (1-4):  4 \r\n"},
                                             {17, "F8 Det Scale (0-2):  2 \r\n"}}));
  EXPECT_EQ(s.videomode, 1);
  EXPECT_EQ(s.symbolrate_ms, 9.5f);
  EXPECT_EQ(s.resolution, 3);
  EXPECT_EQ(s.row_space, 4);
  EXPECT_EQ(s.wpm, 1.0f);          // from the row space line
  EXPECT_EQ(s.screen_green, 800);  // from the tone line
  EXPECT_EQ(s.extra_res, 2);       // from the line of F8
}

TEST(SettingsFileTest, FortyEightCharactersAreTheLongestWholeLine) {
  struct Case {
    std::size_t length;  // of line 1 before its line end
    int16_t resolution;
    int16_t row_space;
  };
  // At 49 the line end is a line of its own and every later setting moves down one:
  // the resolution reads the 8 of the symbol rate line (limited to 4).
  const Case cases[] = {{48, 3, 5}, {49, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string first = "Videomode    (0-3):  1";
    first.resize(c.length, ' ');
    const Settings s = load(settings_file(4, {{1, first + "\r\n"},
                                              {2, "Symbolrate 8.163ms:  8.163 \r\n"},
                                              {3, "Resolution   (1-4):  3 \r\n"},
                                              {4, "Row Space    (0-9):  5 \r\n"}}));
    EXPECT_EQ(s.videomode, 1);
    EXPECT_EQ(s.resolution, c.resolution);
    EXPECT_EQ(s.row_space, c.row_space);
  }
}

TEST(SettingsFileTest, ExplanationLinesAreRewritten) {
  SimMachine m;
  m.dir.write("Torvak.ini", settings_file(18) + "my own notes\r\n");
  load_settings(m.program);
  save_settings(m.program);
  EXPECT_EQ(m.dir.read("Torvak.ini"), kDefaultFile);
}

TEST(SettingsFileTest, CapitalNameIsTheSameFile) {
  SimMachine m;
  m.dir.write("TORVAK.INI", settings_file(18, {{3, "Resolution   (1-4):  3 \r\n"}}));
  load_settings(m.program);
  EXPECT_EQ(m.program.settings.resolution, 3);
  save_settings(m.program);
  // Rewritten under the name it has.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m.dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"TORVAK.INI"});
  EXPECT_EQ(m.dir.read("TORVAK.INI"), saved(m.program.settings));
}

TEST(SettingsLimitsTest, UnusableWholeNumbersGoToTheNearestUsableOne) {
  struct Case {
    int line;
    const char* label;
    WholeSetting field;
    int value;
    int expected;
  };
  const Case cases[] = {
      {1, "Videomode    (0-3):", word<&Settings::videomode>, 7, 3},
      {1, "Videomode    (0-3):", word<&Settings::videomode>, -1, 0},
      {3, "Resolution   (1-4):", word<&Settings::resolution>, 0, 1},
      {3, "Resolution   (1-4):", word<&Settings::resolution>, 9, 4},
      {4, "Row Space    (0-9):", word<&Settings::row_space>, -5, 0},
      {4, "Row Space    (0-9):", word<&Settings::row_space>, 20, 20},
      {6, "Tone_freq     (Hz):", word<&Settings::tone_freq>, 0, 19},
      {6, "Tone_freq     (Hz):", word<&Settings::tone_freq>, 18, 19},
      {6, "Tone_freq     (Hz):", word<&Settings::tone_freq>, 19, 19},
      {6, "Tone_freq     (Hz):", word<&Settings::tone_freq>, 20000, 20000},
      {7, "Screen green(0-63):", word<&Settings::screen_green>, 99, 99},
      {13, "Detector     (0-1):", word<&Settings::detector>, 2, 1},
      {13, "Detector     (0-1):", word<&Settings::detector>, -2, 0},
      {14, "AD_offset(100-150):", word<&Settings::ad_offset>, 300, 300},
      {15, "F6 Tone_on   (0-1):", word<&Settings::tone_on>, 5, 5},
      {16, "F7 Inv screen(0-1):", word<&Settings::inv_screen>, 3, 1},
      {17, "F8 Det Scale (0-2):", word<&Settings::det_scale>, 5, 2},
      {17, "F8 Det Scale (0-2):", word<&Settings::det_scale>, -1, 0},
      {18, "F9 Extra res (0-1):", word<&Settings::extra_res>, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.value));
    const std::string line = std::string(c.label) + "  " + std::to_string(c.value) + " \r\n";
    const Settings s = load(settings_file(18, {{c.line, line}}));
    EXPECT_EQ(c.field(s), c.expected);
    // Written back as limited.
    const std::string written = std::string(c.label) + "  " + std::to_string(c.expected) + " \r\n";
    EXPECT_NE(saved(s).find(written), std::string::npos);
  }
}

// What the engine derives from the settings, as it derives it.
float tick_ms(const Settings& s) { return s.symbolrate_ms / static_cast<float>(2 * s.resolution); }
int64_t tick_divisor(const Settings& s) {
  return static_cast<int64_t>(std::floor(1000.0 * static_cast<double>(tick_ms(s)) / 0.838095));
}
int64_t dot_ticks(const Settings& s) {
  return static_cast<int64_t>(1200.0 / static_cast<double>(tick_ms(s)) /
                              static_cast<double>(s.wpm));
}

TEST(SettingsLimitsTest, TimingStaysInsideTheCountersOfTheEngine) {
  for (int16_t resolution = 1; resolution <= 4; ++resolution) {
    for (const char* symbolrate : {"0", "-5", "0.0001", "1e30", "100000"}) {
      for (const char* wpm : {"0", "-16", "1e-9", "0.0001", "1e30"}) {
        SCOPED_TRACE(std::to_string(resolution) + " " + symbolrate + " " + wpm);
        const Settings s = load(
            settings_file(5, {{2, std::string("Symbolrate 8.163ms:  ") + symbolrate + " \r\n"},
                              {3, "Resolution   (1-4):  " + std::to_string(resolution) + " \r\n"},
                              {5, std::string("Wpm (CW)          :  ") + wpm + " \r\n"}}));
        EXPECT_GE(tick_divisor(s), 1);
        EXPECT_LE(tick_divisor(s), 65535);
        // The one-second tune count fits signed 16 bits.
        EXPECT_LE(1.0 + 1000.0 / static_cast<double>(tick_ms(s)), 32767.0);
        EXPECT_GT(s.wpm, 0.0f);
        EXPECT_LE(3 * dot_ticks(s), 65535);
        // The line written still reads back whole (48 characters before its end).
        const std::string file = saved(s);
        EXPECT_EQ(saved(load(file)), file);
      }
    }
  }
}

TEST(SettingsLimitsTest, UsableTimingIsKeptAsRead) {
  const Settings s = load(settings_file(5, {{2, "Symbolrate 8.163ms:  20 \r\n"},
                                            {4, "Row Space    (0-9):  12 \r\n"},
                                            {5, "Wpm (CW)          :  0.5 \r\n"}}));
  EXPECT_EQ(s.symbolrate_ms, 20.0f);
  EXPECT_EQ(s.row_space, 12);
  EXPECT_EQ(s.wpm, 0.5f);
  EXPECT_EQ(load(settings_file(5, {{5, "Wpm (CW)          :  300 \r\n"}})).wpm, 300.0f);
}

TEST(DecimalIntTest, ReadsAsTheMenuAndTheFileDo) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {{"1", 1},    {" \t+4", 4}, {"-2", -2},       {"", 0},
                        {"\x1b", 0}, {".", 0},     {"+", 0},         {"12x", 12},
                        {"\n5", 0},  {"65537", 1}, {"-32769", 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimal_int16(c.text), c.value);
  }
}

}  // namespace
}  // namespace torvak
