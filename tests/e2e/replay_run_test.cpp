// SPDX-License-Identifier: GPL-3.0-or-later
// Replay from the start menu: the file-name prompt, the "Pixels:" count, the skips and a
// capture made while replaying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace torvak {
namespace {

using test::cells;
using test::kKeys1;
using test::kTextRow;
using test::press;
using test::type_text;

// 1,000 bytes in which no run of 300 repeats, so a copy can be placed exactly.
std::string test_pattern() {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

class ReplayRunTest : public test::ProgramRun {
 protected:
  // Item 2, then the file name and Enter; returns when the replay runs.
  double start_replay(double t, const std::string& name) {
    press(m, t, "2");
    press(m, t + 0.05, "ENTER");
    t = type_text(m, t + 0.2, name);
    press(m, t, "ENTER");
    return t;
  }
  // Every change of the count text with its time, watched every 2 ms from `from` to `to`.
  struct Shown {
    double t;
    std::string text;
  };
  void watch_count(double from, double to) {
    for (double t = from; t < to; t += 0.002) {
      test::at(m, t, [this, t] {
        std::string text = cells(m, kTextRow, 8, 20);
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.rfind("Pixels:", 0) != 0) return;
        if (shown_.empty() || shown_.back().text != text) shown_.push_back({t, text});
      });
    }
  }
  std::vector<std::string> shown_texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown_) texts.push_back(s.text);
    return texts;
  }

  std::vector<Shown> shown_;
};

TEST_F(ReplayRunTest, CountsEveryTwoHundredBytesAndStartsAgain) {
  m.dir.write("R1000.HRX", test_pattern());
  const double t = start_replay(1.5, "r1000.hrx");  // the field upper-cases the name
  expect_cells_at(m, t + 0.3, kTextRow, 3, "RP");
  expect_cells_at(m, t + 0.3, kKeys1, 3, "F1: +1e3");
  watch_count(t, t + 3.6);
  finish(t + 3.6);
  const std::vector<std::string> expected = {"Pixels:  200", "Pixels:  400",  "Pixels:  600",
                                             "Pixels:  800", "Pixels:  1000", "Pixels:  200",
                                             "Pixels:  400", "Pixels:  600"};
  std::vector<std::string> texts = shown_texts();
  ASSERT_GE(texts.size(), expected.size());
  texts.resize(expected.size());
  EXPECT_EQ(texts, expected);
  // One byte a tick: 200 bytes take 200 ticks, the end of the file two more.
  EXPECT_NEAR((shown_[1].t - shown_[0].t) * 490.2, 200.0, 2.0);
  EXPECT_NEAR((shown_[5].t - shown_[4].t) * 490.2, 202.0, 2.0);
}

TEST_F(ReplayRunTest, SkipPastTheEndStartsTheFileAgain) {
  m.dir.write("SHORT.HRX", test_pattern());
  const double t = start_replay(1.5, "SHORT.HRX");
  // One million bytes forward, far past the end, while "Pixels:  400" is shown.
  press(m, t + 0.9, "F4");
  watch_count(t, t + 2.0);
  finish(t + 2.0);
  std::vector<Shown> after;
  for (const Shown& s : shown_) {
    if (s.t > t + 0.9) after.push_back(s);
  }
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(shown_texts()[1], "Pixels:  400");
  EXPECT_EQ(after[0].text, "Pixels:  200");
  EXPECT_GT(after[0].t - (t + 0.9), 0.40);  // counted from the first byte again
}

TEST_F(ReplayRunTest, CaptureDuringReplayCopiesTheBytesDrawn) {
  const std::string pattern = test_pattern();
  m.dir.write("SOURCE.HRX", pattern);
  const double t = start_replay(1.5, "SOURCE.HRX");
  press(m, t + 0.3, "F12");
  press(m, t + 3.5, "F12");
  finish(t + 3.8);

  const std::string copy = m.dir.read("HELLRX2.HRX");
  ASSERT_GT(copy.size(), 1400u);  // more than once through the file
  size_t start = pattern.size();
  for (size_t s = 0; s < pattern.size() && start == pattern.size(); ++s) {
    bool same = true;
    for (size_t i = 0; i < copy.size() && same; ++i) same = copy[i] == pattern[(s + i) % 1000];
    if (same) start = s;
  }
  EXPECT_LT(start, pattern.size()) << "the capture is not a run of the replayed file";
}

// An empty file draws nothing and is looked at again every other tick, so bytes that
// another program adds to it are played as soon as they are there.
TEST_F(ReplayRunTest, AnEmptyFileDrawsNothingUntilBytesAreAdded) {
  m.dir.write("EMPTY.HRX", "");
  const double t = start_replay(1.5, "EMPTY.HRX");
  test::at(m, t + 1.0, [this] { m.dir.write("EMPTY.HRX", test_pattern()); });
  watch_count(t, t + 1.6);
  finish(t + 1.6);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_[0].text, "Pixels:  200");
  // 200 bytes, one a tick, from the first look after the write.
  EXPECT_NEAR((shown_[0].t - (t + 1.0)) * 490.2, 200.0, 3.0);
}

TEST_F(ReplayRunTest, EscapeAtThePromptAndAfterAReplayGivesANormalRun) {
  m.dir.write("R.HRX", test_pattern());
  press(m, 1.5, "2");
  press(m, 1.55, "ENTER");
  press(m, 1.8, "ESC");
  expect_cells_at(m, 2.0, 14, 4, "1. START HELL");
  const double t = start_replay(2.2, "R.HRX");
  press(m, t + 0.5, "ESC");
  start_station(t + 0.8);
  expect_cells_at(m, t + 1.2, kTextRow, 3, "RX");
  expect_cells_at(m, t + 1.2, kKeys1, 3, "F1: HELL RX");
  finish(t + 1.4);
  EXPECT_EQ(p.replay.replay_file, -1);
}

TEST_F(ReplayRunTest, MissingFileIsReportedUntilAKey) {
  const double t = start_replay(1.5, "NOPE.HRX");
  expect_cells_at(m, t + 0.2, 18, 3, "CANNOT FIND FILE: NOPE.HRX");
  expect_cells_at(m, t + 0.2, 20, 3, "PRESS ANY KEY TO CONTINUE");
  press(m, t + 0.4, "F1");  // an extended key will do
  expect_cells_at(m, t + 0.6, 14, 4, "1. START HELL");
  press(m, t + 0.8, "4");
  press(m, t + 0.85, "ENTER");
  run_program(p);
}

TEST_F(ReplayRunTest, EmptyNameIsAFileNotFound) {
  const double t = start_replay(1.5, "");
  expect_cells_at(m, t + 0.2, 18, 3, "CANNOT FIND FILE:   ");
  expect_cells_at(m, t + 0.2, 20, 3, "PRESS ANY KEY TO CONTINUE");
  press(m, t + 0.4, "SPACE");
  press(m, t + 0.8, "4");
  press(m, t + 0.85, "ENTER");
  run_program(p);
}

}  // namespace
}  // namespace torvak
