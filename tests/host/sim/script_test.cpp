// SPDX-License-Identifier: GPL-3.0-or-later
// Headless scripts: parsing with line numbers, and commands on the virtual clock.
#include "host/sim/script.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/band/sim_band.h"
#include "host/formats/screen_dump.h"
#include "host/sim/script_run.h"
#include "sim_machine.h"
#include "support/heap_bytes.h"

namespace torvak {
namespace {

using Kind = ScriptCommand::Kind;

// Parses headless scripts, runs them against a simulated PC and radio band, and checks the screen
// dumps they can write. A script goes through parse_script into a list of commands, and
// schedule_script then places these on the virtual clock and returns the cycle where the script
// ends. The run tests get their commands from parse_ok, which records a test failure and returns
// an empty list if the text is refused. Key tests must let the PC run to see anything arrive,
// while radio tests can ask the band about any cycle directly. A command that fails during the run
// is reported through ScriptOutcome.
std::vector<ScriptCommand> parse_ok(const std::string& text) {
  ScriptError error;
  std::optional<std::vector<ScriptCommand>> commands = parse_script(text, error);
  EXPECT_TRUE(commands.has_value()) << "line " << error.line << ": " << error.message;
  return commands ? std::move(*commands) : std::vector<ScriptCommand>{};
}

TEST(ScriptParse, ReadsEveryCommandWithItsLine) {
  const std::vector<ScriptCommand> c = parse_ok(
      "\xEF\xBB\xBF# a station run, saved with a byte order mark\n"
      "\n"
      "wait 1.5   # comment\r\n"
      "key 1 ENTER F2\n"
      "  type CQ #1  de PA0\n"
      "screen out dir/a b.txt\n"
      "screenshot shot.png # after the blank\n"
      "radio level 0.75\n"
      "radio noise .1\n"
      "radio own 1\n"
      "radio hell 0.9 RYRY # é\n"
      "radio band on # the band\n"
      "radio band off\n"
      "wait 2");
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[0].kind, Kind::kWait);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[0].cycles, 1789772);  // 1.5 x 1193181, rounded
  // Each stroke is a character and a scan code; F2 has no character, so its first half is 0.
  EXPECT_EQ(c[1].keys, (std::vector<KeyStroke>{{'1', 0x02}, {0x0D, 0x1C}, {0, 0x3C}}));
  // The indent is dropped but both inner blanks count: 13 characters from C to 0.
  EXPECT_EQ(c[2].keys.size(), 13u);  // "CQ #1  de PA0": a type line keeps its '#'
  EXPECT_EQ(c[2].keys[3], (KeyStroke{'#', 0x04}));
  // A blank inside a file name does not end it.
  EXPECT_EQ(c[3].file, "out dir/a b.txt");
  EXPECT_EQ(c[4].kind, Kind::kScreenshot);
  EXPECT_EQ(c[4].file, "shot.png");
  EXPECT_EQ(c[5].kind, Kind::kRadioLevel);
  EXPECT_DOUBLE_EQ(c[5].level, 0.75);
  EXPECT_EQ(c[6].kind, Kind::kRadioNoise);
  EXPECT_DOUBLE_EQ(c[6].level, 0.1);
  EXPECT_EQ(c[7].kind, Kind::kRadioOwn);
  EXPECT_EQ(c[8].kind, Kind::kRadioHell);
  // The text of a hell line keeps its '#' as well, and the two UTF-8 bytes of é become the single
  // code page 437 byte 0x82.
  EXPECT_EQ(c[8].text, "RYRY # \x82");
  EXPECT_EQ(c[9].kind, Kind::kRadioBand);
  EXPECT_TRUE(c[9].on);
  EXPECT_EQ(c[10].kind, Kind::kRadioBand);
  EXPECT_FALSE(c[10].on);
  // Blank and comment lines count, and the last line needs no newline.
  EXPECT_EQ(c[11].line, 14);
  EXPECT_EQ(c[11].cycles, 2 * kTimerInputHz);
}

TEST(ScriptParse, ErrorsNameTheLine) {
  // Each script is paired with the line its error must name. The two long waits show that the
  // limit is on their sum: the first passes and the second is refused. Command words and on/off
  // are case-sensitive, so "Wait" and "ON" fail.
  const std::pair<const char*, int> cases[] = {
      {"jump 3", 1},
      {"wait 1\nwait", 2},
      {"wait -1", 1},
      {"wait 1e3", 1},
      {"wait 1 2", 1},
      {"wait 1.2.3", 1},
      {"\n\nkey", 3},
      {"key ENTER ESCAPE", 1},
      {"key a\n# fine\nkey F13", 3},
      {"type", 1},
      {"screen", 1},
      {"screenshot  # no name", 1},
      {"radio", 1},
      {"radio loud 1", 1},
      {"radio level", 1},
      {"radio level 1.5", 1},
      {"radio level 0.5 0.5", 1},
      {"radio hell 0.5", 1},
      {"radio hell x CQ", 1},
      {"radio band", 1},
      {"radio band ON", 1},
      {"radio band on off", 1},
      {"wait 600000000\nwait 600000000", 2},
      {"Wait 1", 1},
  };
  for (const auto& [text, line] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(text, error).has_value()) << text;
    EXPECT_EQ(error.line, line) << text;
    EXPECT_FALSE(error.message.empty()) << text;
  }
}

// A NUL or an escape sequence in a script line is shown as \xNN in its message, so the
// message prints whole; a file name with a NUL would reach the system cut short.
TEST(ScriptParse, ErrorMessagesShowEveryByteOfTheLine) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal; as plain C strings these scripts would end at
  // their first NUL.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"key a\0b"sv, "unknown key \"a\\x00b\""sv},
      {"5\0\0\0wtai 1\0"sv, "unknown command \"5\\x00\\x00\\x00wtai\""sv},  // found by fuzz_script
      {"wait 1\njump\x1B[2J"sv, "unknown command \"jump\\x1B[2J\""sv},
      {"screen a\0b.txt"sv, "the file name \"a\\x00b.txt\" holds a NUL byte"sv},
      {"screenshot \0"sv, "the file name \"\\x00\" holds a NUL byte"sv},
  };
  for (const auto& [text, message] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(text, error).has_value()) << text;
    EXPECT_EQ(error.message, message);
  }
}

#ifndef TORVAK_NO_HEAP_COUNTING
// A long `type` line is held as two bytes a key in the script and two in its scheduled
// action, then two in the PC's key queue (it cost about 100 bytes a character).
TEST(ScriptRun, ALongTypedLineCostsAFewBytesACharacter) {
  constexpr int64_t kChars = 1 << 20;
  // The wait keeps the script from ending, and so closing the run, before the half second idled
  // below.
  const std::string script = "type " + std::string(kChars, 'x') + "\nwait 1\n";
  test::SimMachine m;
  SimBand band;
  ScriptOutcome outcome;
  // Taken after the script text is built, so its own megabyte is not counted.
  const int64_t before = test::heap_bytes_in_use();
  const std::vector<ScriptCommand> commands = parse_ok(script);
  schedule_script(commands, m.host, band, outcome);
  // Two bytes in the script and two in the action make 4 a character; the fifth is room for
  // everything else.
  EXPECT_LT(test::heap_bytes_in_use() - before, 5 * kChars);
  m.pc.idle_until(test::SimMachine::seconds(0.5));  // the keys wait in the PC's queue
  // The limit still holds only if the action has let go of its keys: script, action and queue
  // together would be 6 bytes a character.
  EXPECT_LT(test::heap_bytes_in_use() - before, 5 * kChars);
}
#endif

// Reads keys the way the program does, noting when each arrives, until the host quits.
struct KeyLog {
  // The cycle at which each key was read, and its character.
  std::vector<std::pair<int64_t, uint8_t>> keys;
  // Stays -1 until the quit is seen.
  int64_t quit_at = -1;
};

// Polls without idling, so a key is noted within a few cycles of its arrival. The only way out is
// the HostQuit exception, so something must have scheduled a quit, as the end of a script does.
KeyLog read_keys_until_quit(Pc& pc) {
  KeyLog log;
  try {
    for (;;) {
      if (pc.key_waiting()) log.keys.emplace_back(pc.now(), pc.read_key());
    }
  } catch (const HostQuit&) {
    log.quit_at = pc.now();
  }
  return log;
}

TEST(ScriptRun, CommandsTakeEffectAtTheCursorThatOnlyWaitMoves) {
  test::SimMachine m;
  SimBand band;
  ScriptOutcome outcome;
  // 0.5 s is 596590.5 cycles and becomes 596591; 0.25 s is 298295.25 and becomes 298295, so the
  // script ends at 894886.
  const int64_t end =
      schedule_script(parse_ok("key a\nwait 0.5\ntype Hi\nwait 0.25\n"), m.host, band, outcome);
  EXPECT_EQ(end, 596591 + 298295);  // each wait rounded to whole cycles
  const KeyLog log = read_keys_until_quit(m.pc);
  ASSERT_EQ(log.keys.size(), 3u);
  EXPECT_EQ(log.keys[0].second, 'a');
  // The limit of 100 cycles leaves room for the polling loop to notice the key.
  EXPECT_LT(log.keys[0].first, 100);
  EXPECT_EQ(log.keys[1].second, 'H');
  EXPECT_EQ(log.keys[2].second, 'i');
  EXPECT_GE(log.keys[1].first, test::SimMachine::seconds(0.5));
  // Both letters are due at the same cycle, as typing does not move the cursor.
  EXPECT_LT(log.keys[2].first, test::SimMachine::seconds(0.5) + 100);
  // The script's end closes the run like a closed window.
  EXPECT_GE(log.quit_at, end);
  EXPECT_LT(log.quit_at, end + 100);
  // Script lines count from 1, so 0 means that no command failed.
  EXPECT_EQ(outcome.failed_line, 0);
}

TEST(ScriptRun, ALongTypedLineLosesNoKey) {
  test::SimMachine m;
  SimBand band;
  ScriptOutcome outcome;
  const std::string text(200, 'x');
  schedule_script(parse_ok("type " + text + "\nwait 1\n"), m.host, band, outcome);
  // All 200 keys fall due at cycle 0 and must pile up unread; the script's wait holds off the quit
  // until they have.
  m.pc.idle_until(test::SimMachine::seconds(0.5));  // nobody reads the keyboard meanwhile
  EXPECT_EQ(read_keys_until_quit(m.pc).keys.size(), 200u);
}

TEST(ScriptRun, RadioCommandsSetTheReceiverFromTheirExactCycle) {
  test::SimMachine m;
  SimBand band;
  ScriptOutcome outcome;
  // The PC never runs in this test: the settings are in the band with their cycles as soon as
  // scheduling returns.
  schedule_script(parse_ok("wait 1\nradio level 0.75\nwait 1\nradio level 0\n"), m.host, band,
                  outcome);
  const int64_t one = kTimerInputHz;
  EXPECT_DOUBLE_EQ(band.radio().strength(one - 1), 0.0);
  // A level holds from its own cycle on, and the cycle before still has the old one.
  EXPECT_DOUBLE_EQ(band.radio().strength(one), 0.75);
  EXPECT_DOUBLE_EQ(band.radio().strength(2 * one - 1), 0.75);
  EXPECT_DOUBLE_EQ(band.radio().strength(2 * one), 0.0);
}

TEST(ScriptRun, RadioBandStartsTheBandAtItsCycleAndLaterSettingsStillCount) {
  test::SimMachine m;
  SimBand band(3);
  ScriptOutcome outcome;
  // The band starts at 20 s and the own carrier's level is set at 20.5 s.
  schedule_script(parse_ok("wait 20\nradio band on\nwait 0.5\nradio own 0.3\nwait 60\n"), m.host,
                  band, outcome);
  const auto at = [](double s) { return static_cast<int64_t>(s * kTimerInputHz); };
  // Returns the first sampled cycle at which status bit 0x20 is low, or -1 if there is none. The
  // step of 1217 cycles is about a millisecond, so a shorter dip could be missed.
  const auto signal_from = [&band](int64_t from, int64_t to) {
    for (int64_t t = from; t < to; t += 1217) {
      if ((band.status(t) & 0x20) == 0) return t;
    }
    return int64_t{-1};
  };
  band.data_written(0, 0xF9);  // a station run from the start
  EXPECT_EQ(signal_from(0, at(20.5)), -1);
  // The own carrier at the level the script set after the band's own.
  band.data_written(at(20.6), 0xF5);
  // 0xF5 switches to transmit and 0xF6 keys the carrier; the strength is sampled only while it is
  // keyed.
  band.data_written(at(20.7), 0xF6);
  for (int64_t t = at(20.7); t < at(20.8); t += 997) {
    EXPECT_NEAR(band.radio().strength(t), 0.3, 0.1 + 1e-9);
  }
  band.data_written(at(20.8), 0xF9);
  const int64_t first_call = signal_from(at(20.9), at(31));
  // The first call is due 2 to 10.1 s after the band starts at 20 s. This bound also catches the
  // -1 of a band that stays silent.
  EXPECT_GE(first_call, at(22));
  EXPECT_LE(first_call, at(30.1));
}

TEST(ScreenDump, TextGridIsUtf8OneLineARowWithEveryCell) {
  test::SimMachine m;
  m.pc.set_text_position(1, 1);
  m.pc.output_text("\xC9\xCD\xBB Hell");
  // Column 79 leaves one empty cell after the character, so a dump that trims trailing blanks
  // would fail.
  m.pc.set_text_position(25, 79);
  m.pc.output_text("\xB0");
  const std::string text = screen_text(m.pc);
  // The text fills 8 cells and 72 blanks complete the row of 80.
  const std::string first = "╔═╗ Hell" + std::string(72, ' ') + "\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  // Six bytes: a blank, three for the UTF-8 shade character, a blank and the newline.
  EXPECT_EQ(text.substr(text.size() - 6), " ░ \n");
  size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
}

TEST(ScreenDump, FailedWritesFailTheScriptAtTheirLineAndStopTheRun) {
  test::SimMachine m;
  SimBand band;
  ScriptOutcome outcome;
  // The directory is never created, so the file cannot be opened for writing.
  const std::string missing = (m.dir.path() / "no-such-dir" / "s.txt").string();
  schedule_script(parse_ok("wait 0.1\nscreen " + missing + "\nwait 5\n"), m.host, band, outcome);
  const KeyLog log = read_keys_until_quit(m.pc);
  EXPECT_EQ(outcome.failed_line, 2);
  EXPECT_NE(outcome.message.find("no-such-dir"), std::string::npos);
  // Without the failure at 0.1 s the run would go on to 5.1 s.
  EXPECT_LT(log.quit_at, test::SimMachine::seconds(0.2));
}

TEST(ScreenDump, ScreenshotIsAPngOfTheSnapshot) {
  test::SimMachine m;
  m.pc.set_text_position(1, 1);
  m.pc.output_text("X");
  const std::string path = (m.dir.path() / "shot.png").string();
  std::string error;
  ASSERT_TRUE(write_screenshot(m.pc, path, error)) << error;

  std::vector<uint32_t> expected;
  // Nothing runs the PC between the screenshot and this snapshot, so both show the same screen.
  m.pc.snapshot_rgb(expected);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  // Has to be set before the buffer is sized and the read finished: it asks libpng for three bytes
  // a pixel whatever the file stores.
  image.format = PNG_FORMAT_RGB;
  EXPECT_EQ(static_cast<int>(image.width), m.pc.screen_width());
  EXPECT_EQ(static_cast<int>(image.height), m.pc.screen_height());
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which the flat index below relies on.
  ASSERT_NE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr), 0);
  ASSERT_EQ(bytes.size(), expected.size() * 3);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Joins red, green and blue into one number, as the snapshot holds them: 0x12, 0x34, 0x56 give
    // 0x123456.
    const uint32_t got =
        static_cast<uint32_t>(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
    ASSERT_EQ(got, expected[i]) << "pixel " << i;
  }
}

}  // namespace
}  // namespace torvak
