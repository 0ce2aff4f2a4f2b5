// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/lpt_hub.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvak {
namespace {

struct Heard {
  int64_t cycles;
  LatchLines lines;
};

class Recorder final : public LatchOutput {
 public:
  void lines_changed(int64_t cycles, LatchLines lines) override {
    heard.push_back({cycles, lines});
  }
  std::vector<Heard> heard;
};

class Detector final : public LptDevice {
 public:
  void data_written(int64_t, uint8_t value) override { last = value; }
  uint8_t status(int64_t) override { return 0xDF; }
  uint8_t last = 0;
};

TEST(LatchLines, StationBytes) {
  struct Case {
    uint8_t data;
    LatchLines lines;
  };
  const Case cases[] = {
      {0xF9, {false, false}},
      {0xF5, {true, false}},
      {0xF6, {true, true}},
      // D7 low for a converter measurement changes nothing the transmitter sees.
      {0x79, {false, false}},
      {0x75, {true, false}},
      {0x76, {true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(latch_lines(c.data), c.lines) << int(c.data);
}

TEST(LptHub, OutputsHearOnlyChangesAndTheInputSeesEveryWrite) {
  LptHub hub;
  Detector detector;
  Recorder first, second;
  EXPECT_EQ(hub.status(0), 0x7F);  // nothing plugged in
  hub.set_input(&detector);
  hub.add_output(&first);
  hub.add_output(&second);
  hub.data_written(10, 0xF9);  // receive: no change from the start
  hub.data_written(20, 0xF5);
  hub.data_written(30, 0x75);  // converter pulse in standby
  hub.data_written(40, 0xF6);
  hub.remove_output(&second);
  hub.data_written(50, 0xF9);
  EXPECT_EQ(detector.last, 0xF9);
  EXPECT_EQ(hub.status(0), 0xDF);
  ASSERT_EQ(first.heard.size(), 3U);
  EXPECT_EQ(first.heard[0].cycles, 20);
  EXPECT_EQ(first.heard[1].cycles, 40);
  EXPECT_EQ(first.heard[1].lines, (LatchLines{true, true}));
  EXPECT_EQ(first.heard[2].lines, (LatchLines{false, false}));
  EXPECT_EQ(second.heard.size(), 2U);
}

TEST(LptHub, NeedsRealTimeAsItsInputDoes) {
  struct Simulated final : LptDevice {
    void data_written(int64_t, uint8_t) override {}
    uint8_t status(int64_t) override { return 0x7F; }
    bool needs_real_time() const override { return false; }
  } simulated;
  Detector real;  // says nothing: taken to be real pins
  LptHub hub;
  EXPECT_FALSE(hub.needs_real_time());
  hub.set_input(&real);
  EXPECT_TRUE(hub.needs_real_time());
  hub.set_input(&simulated);
  EXPECT_FALSE(hub.needs_real_time());
}

TEST(LptHubDeathTest, AnOutputBeyondItsSlotsEndsTheProcessWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LptHub hub;
  Recorder outputs[LptHub::kMaxOutputs + 1];
  for (size_t i = 0; i < LptHub::kMaxOutputs; ++i) hub.add_output(&outputs[i]);
  EXPECT_DEATH(hub.add_output(&outputs[LptHub::kMaxOutputs]),
               "^torvak: internal error: LptHub::add_output: every slot is taken\n");
}

}  // namespace
}  // namespace torvak
