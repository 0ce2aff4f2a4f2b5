// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric and the name input field: what is stored, shown and erased.
#include "shell/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/text_screen.h"
#include "shell_script.h"
#include "sim_machine.h"

namespace torvak {
namespace {

using namespace test;

enum class Kind { kNumber, kName };

struct FieldResult {
  std::string text;
  int16_t length;
};

// Types the keys, then runs the field until it returns.
FieldResult run_field(SimMachine& m, Kind kind, int16_t row, int16_t col, int16_t max_len,
                      std::initializer_list<std::string_view> keys) {
  Program& p = m.program;
  p.shell.text_screen_colour = 7;
  p.shell.text_screen_background = 9;
  reset_text_screen(p, 25);
  press(m, 0.1, keys);
  m.host.quit_at(SimMachine::seconds(60));  // a field that never ends fails the test
  char buf[32] = {};
  const int16_t length = kind == Kind::kNumber ? input_number_field(p, row, col, max_len, buf)
                                               : input_name_field(p, row, col, max_len, buf);
  return {buf, length};
}

TEST(InputFieldTest, WhatIsStored) {
  struct Case {
    const char* what;
    Kind kind;
    int16_t max_len;
    std::initializer_list<std::string_view> keys;
    std::string text;
  };
  const Case cases[] = {
      {"one character: the second is dropped", Kind::kNumber, 1, {"1", "2", "ENTER"}, "1"},
      {"backspace empties", Kind::kNumber, 1, {"1", "BACKSPACE", "ENTER"}, ""},
      {"backspace on an empty field", Kind::kNumber, 3, {"BACKSPACE", "7", "ENTER"}, "7"},
      {"sign only first", Kind::kNumber, 5, {"-", "-", "+", "3", "-", "ENTER"}, "-3"},
      {"plus first", Kind::kNumber, 5, {"+", "4", "ENTER"}, "+4"},
      {"points anywhere", Kind::kNumber, 5, {".", "5", ".", ".", "ENTER"}, ".5.."},
      {"no letters, controls or extended keys",
       Kind::kNumber,
       5,
       {"a", "SPACE", "TAB", "F1", "ALT+BACKSPACE", "9", "ENTER"},
       "9"},
      {"ESC after typing", Kind::kNumber, 5, {"1", "2", "ESC"}, "\x1b"},
      {"enter alone", Kind::kNumber, 1, {"ENTER"}, ""},
      {"letters upper-cased",
       Kind::kName,
       20,
       {"h", "e", "L", "l", ".", "H", "r", "x", "ENTER"},
       "HELL.HRX"},
      {"space, digits and punctuation up to Z",
       Kind::kName,
       20,
       {"SPACE", "1", "!", "?", "@", "Z", "ENTER"},
       " 1!?@Z"},
      {"nothing above Z", Kind::kName, 20, {"[", "_", "`", "{", "~", "F12", "A", "ENTER"}, "A"},
      {"name field full", Kind::kName, 3, {"A", "B", "C", "D", "E", "ENTER"}, "ABC"},
      {"ESC in the name field", Kind::kName, 20, {"A", "ESC"}, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimMachine m;
    const FieldResult run = run_field(m, c.kind, 19, 4, c.max_len, c.keys);
    EXPECT_EQ(run.text, c.text);
    EXPECT_EQ(run.length, static_cast<int16_t>(c.text.size()));
  }
}

TEST(InputFieldTest, NumberFieldEchoesAndBlanksTheCellAfterAFullField) {
  SimMachine m;
  std::vector<std::string> rows;
  for (double t : {0.12, 0.17, 0.22}) at(m, t, [&] { rows.push_back(m.row_text(18)); });
  run_field(m, Kind::kNumber, 19, 4, 1, {"1", "2", "BACKSPACE", "ENTER"});
  EXPECT_EQ(rows[0], row_of({{4, "1"}}));  // after "1"
  EXPECT_EQ(rows[1], row_of({{4, "1"}}));  // "2" neither stored nor shown
  EXPECT_EQ(rows[2], row_of({}));          // Backspace erased it
}

TEST(InputFieldTest, NameFieldWritesInTheLibraryColours) {
  SimMachine m;
  run_field(m, Kind::kName, 12, 13, 20, {"a", "b", "ENTER"});
  EXPECT_EQ(m.row_text(11), row_of({{13, "AB"}}));
  EXPECT_EQ(m.pc.text_cell(11, 12).attr, 0x17);
}

TEST(InputFieldTest, InputWrapsFromColumn78AndBackspaceFollowsIt) {
  for (Kind kind : {Kind::kNumber, Kind::kName}) {
    SCOPED_TRACE(kind == Kind::kNumber ? "number" : "name");
    SimMachine m;
    std::vector<std::string> rows;
    std::vector<int> cursor;
    const auto look = [&] {
      rows.push_back(m.row_text(4));
      rows.push_back(m.row_text(5));
      cursor.push_back(m.pc.cursor_row() * 100 + m.pc.cursor_col());
    };
    at(m, 0.27, look);  // after four characters
    at(m, 0.37, look);  // after two Backspaces
    at(m, 0.42, look);  // after a third
    const FieldResult run = run_field(
        m, kind, 5, 77, 10, {"1", "2", "3", "4", "BACKSPACE", "BACKSPACE", "BACKSPACE", "ENTER"});
    EXPECT_EQ(run.text, "1");
    EXPECT_EQ(rows[0], row_of({{77, "12"}}));
    EXPECT_EQ(rows[1], row_of({{3, "34"}}));
    EXPECT_EQ(cursor[0], 5 * 100 + 4);  // the next input position, row 6 column 5
    EXPECT_EQ(rows[3], row_of({}));
    EXPECT_EQ(rows[4], row_of({{77, "1"}}));  // column 78 of the row above erased
    EXPECT_EQ(cursor[2], 4 * 100 + 77);
  }
}

TEST(InputFieldTest, ColumnIsKeptInsideThreeTo78) {
  SimMachine m;
  const FieldResult run = run_field(m, Kind::kName, 3, 1, 5, {"A", "ENTER"});
  EXPECT_EQ(run.text, "A");
  EXPECT_EQ(m.row_text(2), row_of({{3, "A"}}));
  SimMachine right;
  run_field(right, Kind::kName, 3, 90, 5, {"B", "ENTER"});
  EXPECT_EQ(right.row_text(2), row_of({{78, "B"}}));
}

}  // namespace
}  // namespace torvak
