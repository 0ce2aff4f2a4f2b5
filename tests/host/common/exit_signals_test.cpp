// SPDX-License-Identifier: GPL-3.0-or-later
// What each signal does to a station's process: quit signals are noted, write signals
// become failed writes, fatal signals put the line in receive and kill by the signal.
#include "host/common/exit_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace torvak {
namespace {

void say(void* text) {
  const char* s = static_cast<const char*>(text);
  size_t n = 0;
  while (s[n] != '\0') ++n;
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, s, n);
}

TEST(LineToReceive, UnkeysEverythingBeforeRecordingIt) {
  LineToReceive line;
  static std::string heard;
  heard.clear();
  const auto hear = [](void* what) { heard += static_cast<const char*>(what); };
  char log[] = "log ", parport[] = "parport ", serial[] = "serial ";
  line.add(LineToReceive::Stage::record, hear, log);
  line.add(LineToReceive::Stage::unkey, hear, parport);
  line.add(LineToReceive::Stage::unkey, hear, serial);
  line.run();
  EXPECT_EQ(heard, "parport serial log ");
  line.remove(parport);
  heard.clear();
  line.run();
  EXPECT_EQ(heard, "serial log ");
  // A fixed number of slots, freed by remove(); one too many ends the process.
  for (size_t i = 2; i < LineToReceive::kMaxActions; ++i) {
    line.add(LineToReceive::Stage::unkey, hear, parport);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(line.add(LineToReceive::Stage::unkey, hear, serial),
               "^torvak: internal error: LineToReceive::add: every slot is taken");
}

TEST(ExitSignals, QuitSignalsAreNotedAndTheFirstIsKept) {
  catch_quit_signals();
  EXPECT_EQ(quit_signal(), 0);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) raise(signal);
  EXPECT_EQ(quit_signal(), SIGHUP);
  EXPECT_STREQ(signal_name(quit_signal()), "HUP");
  release_signals();
}

TEST(ExitSignals, AQuitSignalIgnoredWhenTheRunStartsStaysIgnored) {
  std::signal(SIGHUP, SIG_IGN);  // nohup
  catch_quit_signals();
  raise(SIGHUP);
  EXPECT_EQ(quit_signal(), 0);
  raise(SIGTERM);
  EXPECT_EQ(quit_signal(), SIGTERM);
  release_signals();
  EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
}

TEST(ExitSignals, AFileSizeLimitAndAClosedPipeGiveFailedWritesForGood) {
  ignore_write_signals();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("fsize_" + std::to_string(getpid()))).string();
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit small{100, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char bytes[150] = {};
  const ssize_t first = write(fd, bytes, sizeof bytes);
  const ssize_t second = write(fd, bytes, sizeof bytes);
  const int second_errno = errno;
  setrlimit(RLIMIT_FSIZE, &saved);
  close(fd);
  std::filesystem::remove(path);
  EXPECT_EQ(first, 100);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(second_errno, EFBIG);

  // Still after a run's handlers are gone: a library that closes its connection to a
  // rig that went away writes into a dead socket at the very end.
  catch_quit_signals();
  release_signals();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(write(ends[1], bytes, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
}

TEST(ExitSignalsDeathTest, AFatalSignalPutsTheLineInReceiveAndKillsByTheSameSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char unkeyed[] = "unkeyed\n", noted[] = "noted\n";
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    EXPECT_EXIT(
        {
          LineToReceive line;
          line.add(LineToReceive::Stage::record, say, noted);
          line.add(LineToReceive::Stage::unkey, say, unkeyed);
          catch_fatal_signals(line);
          raise(signal);
        },
        testing::KilledBySignal(signal), "unkeyed\nnoted\n")
        << signal;
  }
  // abort() as std::terminate calls it, for an exception no one caught.
  EXPECT_EXIT(
      {
        LineToReceive line;
        line.add(LineToReceive::Stage::unkey, say, unkeyed);
        catch_fatal_signals(line);
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "unkeyed\n");
}

}  // namespace
}  // namespace torvak
