// SPDX-License-Identifier: GPL-3.0-or-later
// The keying guard's own process, with a station of the test's (a forked child that
// keys the PTT of Hamlib's dummy rig behind a rigctld): killed by SIGKILL, the station
// leaves the rig to the guard, which releases it; a guard stood down touches nothing.
#include "host/guard/keying_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "host/common/lpt_hub.h"
#include "host/rig/keying_outputs.h"
#include "support/rigctld.h"

namespace torvak {
namespace {

enum class Ending { killed, stood_down_then_killed };

// Forks a station that starts a guard, hands it the rig, keys the PTT (in lock step:
// keyed when the write returns), reports the guard's pid on `report` and then, for
// stood_down_then_killed, stands the guard down. It then waits to be killed.
pid_t keyed_station(const std::string& rig, Ending ending, int report) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::string error;
  std::unique_ptr<KeyingGuard> guard = KeyingGuard::start(error);
  KeyingSetup setup;
  setup.ptt_rig = true;
  setup.rig_model = 2;
  setup.rig_port = rig;
  const std::unique_ptr<KeyingOutputs> outputs =
      KeyingOutputs::open(setup, FollowPace::kLockStep, error);
  if (!guard || !outputs || !guard->hold(*outputs, error)) _exit(1);
  LptHub hub;
  outputs->plug_into(hub);
  hub.data_written(0, 0xF6);
  const pid_t guard_pid = guard->pid();
  if (ending == Ending::stood_down_then_killed) guard.reset();
  [[maybe_unused]] const ssize_t written = write(report, &guard_pid, sizeof guard_pid);
  for (;;) pause();
}

// The rig's PTT once it is `wanted`, or after five seconds.
int ptt_once(const test::Rigctld& rigctld, int wanted) {
  int ptt = rigctld.ptt();
  for (int tries = 0; tries < 100 && ptt != wanted; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ptt = rigctld.ptt();
  }
  return ptt;
}

TEST(KeyingGuard, ReleasesTheRigsPttWhenTheStationIsKilledAndTakesNoQuitSignalBefore) {
  test::Rigctld rigctld;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t station = keyed_station(rigctld.address(), Ending::killed, report[1]);
  // Only the station writes: its end gives an end of file should it fail before it reports.
  close(report[1]);
  pid_t guard = 0;
  ASSERT_EQ(read(report[0], &guard, sizeof guard), static_cast<ssize_t>(sizeof guard));
  ASSERT_EQ(rigctld.ptt(), 1);
  // A terminal's signals, or SIGTERM to the whole group, are the station's to act on.
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) kill(guard, signal);
  kill(station, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(station, &status, 0), station);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ptt_once(rigctld, 0), 0);
  close(report[0]);
}

TEST(KeyingGuard, StoodDownItLeavesTheOutputsAsTheyAre) {
  test::Rigctld rigctld;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t station = keyed_station(rigctld.address(), Ending::stood_down_then_killed, report[1]);
  // Only the station writes: its end gives an end of file should it fail before it reports.
  close(report[1]);
  pid_t guard = 0;
  ASSERT_EQ(read(report[0], &guard, sizeof guard), static_cast<ssize_t>(sizeof guard));
  // The guard has exited (the station reaped it) before the station reported.
  std::ifstream comm("/proc/" + std::to_string(guard) + "/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_NE(name, "torvak-guard");
  kill(station, SIGKILL);
  waitpid(station, nullptr, 0);
  EXPECT_EQ(rigctld.ptt(), 1);
  close(report[0]);
}

}  // namespace
}  // namespace torvak
