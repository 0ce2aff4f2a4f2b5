// SPDX-License-Identifier: GPL-3.0-or-later
// The live port log: stamps from the host's clock, the line to receive noted after
// everything before it, and every way the file can come out incomplete reported.
#include "host/live/live_port_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace torvak {
namespace {

class TestClock final : public CycleClock {
 public:
  int64_t now() const override { return cycles; }
  std::atomic<int64_t> cycles{0};
};

class LogDir {
 public:
  LogDir() : path_(std::filesystem::temp_directory_path() / ("live_port_log_" + unique())) {
    std::filesystem::create_directories(path_);
  }
  ~LogDir() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return (path_ / name).string(); }
  std::string read(const char* name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static std::string unique() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->name()) + "_" + std::to_string(getpid());
  }
  std::filesystem::path path_;
};

TEST(LivePortLog, StampsEachWriteWithTheHostClockNotTheTimeItWasScheduledFor) {
  LogDir dir;
  TestClock clock;
  std::string error;
  auto log = LivePortLog::open(dir.file("ports.log"), clock, error);
  ASSERT_TRUE(log) << error;
  // Ticks due every 2434 cycles, taken late by the host: the log shows when.
  const int64_t taken_at[] = {2434 + 35, 2 * 2434 + 410, 3 * 2434 + 2};
  for (int tick = 0; tick < 3; ++tick) {
    clock.cycles = taken_at[tick];
    log->port_written((tick + 1) * 2434, 0x378, tick == 1 ? 0xF6 : 0xF5);
    clock.cycles += 3;
    log->port_written((tick + 1) * 2434, 0x20, 0x20);
  }
  ASSERT_TRUE(log->finish(error)) << error;
  EXPECT_EQ(dir.read("ports.log"),
            "2469 378 F5\n2472 20 20\n5278 378 F6\n5281 20 20\n7304 378 F5\n7307 20 20\n");
}

TEST(LivePortLog, NotesTheLineToReceiveAfterEveryWriteBeforeIt) {
  LogDir dir;
  TestClock clock;
  std::string error;
  auto log = LivePortLog::open(dir.file("ports.log"), clock, error);
  ASSERT_TRUE(log) << error;
  LineToReceive line;
  log->record_line_to_receive(line, 0x3BC);
  clock.cycles = 100;
  log->port_written(0, 0x3BC, 0xF6);
  clock.cycles = 250;
  line.run();  // as a fault or a fatal signal does
  clock.cycles = 300;
  log->port_written(0, 0x20, 0x20);
  ASSERT_TRUE(log->finish(error)) << error;
  line.run();  // gone from the line with finish()
  EXPECT_EQ(dir.read("ports.log"), "100 3BC F6\n250 3BC F9\n300 20 20\n");
}

TEST(LivePortLog, AFullRingLosesWritesAndSaysHowMany) {
  LogDir dir;
  TestClock clock;
  std::string error;
  // A writer that never comes round before the end: a disk that stalls throughout.
  auto log = LivePortLog::open(dir.file("ports.log"), clock, error, 3600 * 1000);
  ASSERT_TRUE(log) << error;
  for (size_t i = 0; i < LivePortLog::kRingWrites + 3; ++i) {
    clock.cycles = static_cast<int64_t>(i);
    log->port_written(0, 0x20, 0x20);
  }
  EXPECT_FALSE(log->finish(error));
  EXPECT_EQ(error, "3 writes lost: the disk did not keep up");
  const std::string text = dir.read("ports.log");
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')),
            LivePortLog::kRingWrites);
  EXPECT_TRUE(text.ends_with("\n65535 20 20\n"));
}

TEST(LivePortLog, FilesThatCannotBeWrittenAreReported) {
  LogDir dir;
  TestClock clock;
  std::string error;
  EXPECT_FALSE(LivePortLog::open(dir.file("no/such/dir/ports.log"), clock, error));
  EXPECT_EQ(error, "cannot write the port log " + dir.file("no/such/dir/ports.log") +
                       ": No such file or directory");
  auto full = LivePortLog::open("/dev/full", clock, error);
  ASSERT_TRUE(full) << error;
  full->port_written(0, 0x378, 0xF9);
  EXPECT_FALSE(full->finish(error));
  EXPECT_EQ(error, "No space left on device");
}

}  // namespace
}  // namespace torvak
