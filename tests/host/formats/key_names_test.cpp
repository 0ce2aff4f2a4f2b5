// SPDX-License-Identifier: GPL-3.0-or-later
// Key names of the headless script, and code page 437 text both ways.
#include "host/formats/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace torvak {
namespace {

struct NamedCase {
  const char* name;
  uint8_t character;
  uint8_t scan_code;
};

TEST(KeyNames, NamesGiveTheBiosCharacterAndScanCode) {
  const NamedCase cases[] = {
      {"ESC", 0x1B, 0x01},
      {"ENTER", 0x0D, 0x1C},
      {"BACKSPACE", 0x08, 0x0E},
      {"TAB", 0x09, 0x0F},
      {"SHIFT+TAB", 0, 0x0F},
      {"SPACE", 0x20, 0x39},
      {"HOME", 0, 0x47},
      {"END", 0, 0x4F},
      {"UP", 0, 0x48},
      {"DOWN", 0, 0x50},
      {"LEFT", 0, 0x4B},
      {"RIGHT", 0, 0x4D},
      {"PGUP", 0, 0x49},
      {"PGDN", 0, 0x51},
      {"INS", 0, 0x52},
      {"DEL", 0, 0x53},
      {"F1", 0, 0x3B},
      {"F2", 0, 0x3C},
      {"F10", 0, 0x44},
      {"F11", 0, 0x85},
      {"F12", 0, 0x86},
      {"ALT+A", 0, 0x1E},
      {"ALT+U", 0, 0x16},
      {"ALT+O", 0, 0x18},
      {"ALT+Q", 0, 0x10},
      {"ALT+Z", 0, 0x2C},
      {"ALT+M", 0, 0x32},
      {"ALT+1", 0, 0x78},
      {"ALT+9", 0, 0x80},
      {"ALT+0", 0, 0x81},
      {"ALT+BACKSPACE", 0, 0x0E},
      {"a", 'a', 0x1E},
      {"A", 'A', 0x1E},
      {"1", '1', 0x02},
      {"0", '0', 0x0B},
      {"!", '!', 0x02},
      {"/", '/', 0x35},
      {"?", '?', 0x35},
      {"\\", '\\', 0x2B},
      {"~", '~', 0x29},
      {"esc", 0x1B, 0x01},
      {"f3", 0, 0x3D},
      {"é", 0x82, 0},
  };
  for (const NamedCase& c : cases) {
    const std::optional<KeyStroke> key = key_by_name(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, (KeyStroke{c.character, c.scan_code})) << c.name;
  }
}

TEST(KeyNames, UnknownNamesAreRefused) {
  for (const char* name :
       {"", " ", "F0", "F13", "F01", "ALT+", "ALT+!", "ALT+AB", "ESCAPE", "CTRL+A", "ab", "€"}) {
    EXPECT_FALSE(key_by_name(name).has_value()) << '"' << name << '"';
  }
}

TEST(KeyNames, TypedTextIsPrintableAsciiWithScanCodesAndCp437WithoutThem) {
  const std::vector<KeyStroke> keys = keys_for_text("Hi 5!\tÄ€ß");
  // The tab and the euro sign are not typed; Ä and ß come without a scan code.
  EXPECT_EQ(
      keys,
      (std::vector<KeyStroke>{
          {'H', 0x23}, {'i', 0x17}, {' ', 0x39}, {'5', 0x06}, {'!', 0x02}, {0x8E, 0}, {0xE1, 0}}));
}

TEST(Cp437, EveryPrintableCodeGoesToUtf8AndBack) {
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;  // DEL shows as a house, but is not typed
    const std::string utf8(cp437_to_utf8(static_cast<uint8_t>(code)));
    EXPECT_EQ(utf8_to_cp437(utf8), std::string(1, static_cast<char>(code))) << code;
  }
  EXPECT_EQ(cp437_to_utf8(0x00), " ");
  EXPECT_EQ(cp437_to_utf8(0x01), "☺");
  EXPECT_EQ(cp437_to_utf8(0xC9), "╔");
  EXPECT_EQ(cp437_to_utf8(0xFF), "\u00A0");
}

TEST(Cp437, MalformedUtf8IsSkippedWithoutLosingWhatFollows) {
  EXPECT_EQ(utf8_to_cp437("a\xC3"), "a");    // cut short at the end
  EXPECT_EQ(utf8_to_cp437("a\xC3z"), "az");  // continuation missing
  EXPECT_EQ(utf8_to_cp437("\x80\xBF"
                          "b"),
            "b");  // stray continuations
  EXPECT_EQ(utf8_to_cp437("\xF0\x9F\x98\x80"
                          "c"),
            "c");  // beyond code page 437
}

}  // namespace
}  // namespace torvak
