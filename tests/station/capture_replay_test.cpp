// SPDX-License-Identifier: GPL-3.0-or-later
// Capture files and the replay source, driven directly as the station loop and the
// raster drive them.
#include "station/capture_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_machine.h"

namespace torvak {
namespace {

class CaptureTest : public ::testing::Test {
 protected:
  // F11 / F12 as the station loop does them.
  void capture_key(const char* name) {
    std::memcpy(p.capture.capture_name, name, 12);
    toggle_capture(p);
  }

  test::SimMachine m;
  Program& p = m.program;
};

TEST_F(CaptureTest, F11CreatesStopsAndAppends) {
  capture_key("HELLRX1.HRX");
  EXPECT_EQ(p.capture.capture_open, 1);
  EXPECT_TRUE(m.dir.exists("HELLRX1.HRX"));
  capture_sample(p, 0);
  capture_sample(p, 255);
  capture_sample(p, 0x1FF);  // the low 8 bits
  capture_key("HELLRX1.HRX");
  EXPECT_EQ(p.capture.capture_open, 0);
  EXPECT_EQ(p.capture.capture_name[0], '\0');
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), std::string("\x00\xFF\xFF", 3));
  capture_sample(p, 7);  // no capture: nothing written

  capture_key("HELLRX1.HRX");
  capture_sample(p, 65);
  close_capture(p);
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), std::string("\x00\xFF\xFF"
                                                   "A",
                                                   4));
}

TEST_F(CaptureTest, EitherKeyStopsARunningCapture) {
  capture_key("HELLRX1.HRX");
  capture_key("HELLRX2.HRX");
  EXPECT_EQ(p.capture.capture_open, 0);
  EXPECT_FALSE(m.dir.exists("HELLRX2.HRX"));
  capture_key("HELLRX2.HRX");
  EXPECT_EQ(p.capture.capture_open, 1);
  EXPECT_STREQ(p.capture.capture_name, "HELLRX2.HRX");
  EXPECT_EQ(p.shell.key_code, 0);
}

TEST_F(CaptureTest, AFileThatCannotBeOpenedStartsNoCapture) {
  std::filesystem::create_directory(m.dir.path() / "HELLRX1.HRX");
  capture_key("HELLRX1.HRX");
  EXPECT_EQ(p.capture.capture_open, 0);
  EXPECT_EQ(p.capture.capture_name[0], '\0');
}

// A capture whose bytes can no longer be written is stopped at once, so the indicator
// stops claiming it; what was written stays on disk.
TEST_F(CaptureTest, AFailedWriteStopsTheCapture) {
  capture_key("HELLRX1.HRX");
  m.pc.set_disk_free(3);
  for (int16_t s = 1; s <= 3; ++s) capture_sample(p, s);
  EXPECT_EQ(p.capture.capture_open, 1);
  p.station.status_dirty = 0;
  capture_sample(p, 4);
  EXPECT_EQ(p.capture.capture_open, 0);
  EXPECT_EQ(p.capture.capture_name[0], '\0');
  EXPECT_EQ(p.station.status_dirty, 1);
  capture_sample(p, 5);
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), std::string("\x01\x02\x03", 3));
}

class ReplayTest : public ::testing::Test {
 protected:
  void open_replay(const std::string& name, const std::string& bytes) {
    m.dir.write(name, bytes);
    std::strcpy(p.replay.replay_name, name.c_str());
    p.replay.replay_file = m.pc.file_open(p.replay.replay_name, "rb");
    ASSERT_GE(p.replay.replay_file, 0);
    p.replay.replay_pos = 0;
    p.replay.replay_countdown = 200;
  }
  // One call as at the next tick (the tick handler has counted wait_ticks down).
  bool next(int16_t& s) {
    p.timer.wait_ticks = 0;
    return next_replay_sample(p, s);
  }

  test::SimMachine m;
  Program& p = m.program;
};

std::string ramp(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7) & 0xFF);
  return bytes;
}

TEST_F(ReplayTest, PlaysEveryByteOncePerTickThenStartsAgain) {
  const std::string bytes = ramp(1000);
  open_replay("RX.HRX", bytes);
  int16_t s = -5;
  p.timer.wait_ticks = 1;
  EXPECT_FALSE(next_replay_sample(p, s));  // the gate is still closed this tick
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_TRUE(next(s)) << i;
    ASSERT_EQ(s, static_cast<unsigned char>(bytes[i])) << i;
    EXPECT_EQ(p.timer.wait_ticks, 1);
  }
  EXPECT_EQ(p.replay.replay_pos, 1000u);
  EXPECT_EQ(p.replay.replay_countdown, 200);
  EXPECT_FALSE(next(s));  // meets the end
  EXPECT_FALSE(next(s));  // rewinds
  EXPECT_EQ(p.replay.replay_pos, 0u);
  ASSERT_TRUE(next(s));
  EXPECT_EQ(s, static_cast<unsigned char>(bytes[0]));
  EXPECT_EQ(p.replay.replay_pos, 1u);
  EXPECT_EQ(p.replay.replay_countdown, 199);
}

TEST_F(ReplayTest, EmptyFileIsReopenedEveryOtherTick) {
  open_replay("EMPTY.HRX", "");
  int16_t s = 0;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(next(s));
  EXPECT_EQ(p.replay.replay_pos, 0u);
  EXPECT_GE(p.replay.replay_file, 0);
}

TEST_F(ReplayTest, SkipsCountAndStopAtTheEnd) {
  const std::string bytes = ramp(1500);
  open_replay("RX.HRX", bytes);
  skip_replay(p, 250);
  EXPECT_EQ(p.replay.replay_pos, 250u);
  EXPECT_EQ(p.replay.replay_countdown, 150);
  int16_t s = 0;
  ASSERT_TRUE(next(s));
  EXPECT_EQ(s, static_cast<unsigned char>(bytes[250]));

  skip_replay(p, 1000000);  // far beyond the end: stops there and starts again
  EXPECT_EQ(p.replay.replay_pos, 0u);
  EXPECT_EQ(p.replay.replay_countdown, 200);
  ASSERT_TRUE(next(s));
  EXPECT_EQ(s, static_cast<unsigned char>(bytes[0]));
}

// The file vanishes while it is played: at its end it cannot be opened again, and the
// replay draws nothing more instead of reading a closed stream.
TEST_F(ReplayTest, AFileThatCannotBeReopenedEndsTheReplay) {
  open_replay("GONE.HRX", ramp(10));
  std::filesystem::remove(m.dir.path() / "GONE.HRX");
  int16_t s = 0;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(next(s));
  EXPECT_FALSE(next(s));
  EXPECT_FALSE(next(s));
  EXPECT_LT(p.replay.replay_file, 0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(next(s));
  skip_replay(p, 1000);
  EXPECT_EQ(p.replay.replay_pos, 0u);
}

// Skips that end at, just before or just past the last byte, or start with the end met.
TEST_F(ReplayTest, SkipsToTheEndAndBeyond) {
  struct Case {
    int played;  // samples taken before the skip (1001: the end met)
    int32_t count;
    uint32_t pos;    // replay_pos after the skip
    int countdown;   // replay_countdown after it
    int idle_ticks;  // ticks that hand over nothing before the next byte
    int next_byte;   // index of that byte
  };
  const Case cases[] = {
      {0, 999, 999, 1, 0, 999},    {0, 1000, 1000, 200, 2, 0}, {0, 1001, 1000, 200, 1, 0},
      {300, 700, 1000, 200, 2, 0}, {1001, 1000, 0, 200, 0, 0}, {1001, 1, 0, 200, 0, 0},
  };
  const std::string bytes = ramp(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.played << " " << c.count);
    open_replay("RX.HRX", bytes);
    int16_t s = 0;
    for (int i = 0; i < c.played; ++i) next(s);
    skip_replay(p, c.count);
    EXPECT_EQ(p.replay.replay_pos, c.pos);
    EXPECT_EQ(p.replay.replay_countdown, c.countdown);
    for (int i = 0; i < c.idle_ticks; ++i) EXPECT_FALSE(next(s)) << i;
    ASSERT_TRUE(next(s));
    EXPECT_EQ(s, static_cast<unsigned char>(bytes[static_cast<size_t>(c.next_byte)]));
    m.pc.file_close(p.replay.replay_file);
  }
}
}  // namespace
}  // namespace torvak
