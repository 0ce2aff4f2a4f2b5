// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random station sessions. The suite runs a fixed set of seeds; the same binary
// runs one seed and prints its plan, or a long run of many seeds:
//   test_sessions --seed N
//   test_sessions --long-run HOURS [--first-seed N] [--jobs J]
// In a long run each session runs in a child process of its own with a limit on wall
// time, so that a crash or a hang is reported with its seed and the run goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace torvak::sessions {
namespace {

class Sessions : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Sessions, KeepEveryCheckFromStartToEnd) {
  const SessionResult result = run_session(GetParam());
  RecordProperty("virtual_seconds", std::to_string(result.virtual_seconds));
  EXPECT_TRUE(result.passed) << result.report;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Sessions, ::testing::Range<uint64_t>(1, 21));

// ---- Outside the suite -------------------------------------------------------------------

constexpr unsigned kWallSecondsPerSession = 300;

int one_seed(uint64_t seed) {
  const SessionResult result = run_session(seed);
  std::fputs(result.report.c_str(), stdout);
  std::printf("%s\n", result.passed ? "passed" : "FAILED");
  return result.passed ? 0 : 1;
}

struct Running {
  uint64_t seed;
  std::filesystem::path out;
};

int long_run(double hours, uint64_t first_seed, int jobs) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("torvak-sessions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  std::map<pid_t, Running> running;
  uint64_t next_seed = first_seed;
  double virtual_seconds = 0.0;
  uint64_t passes = 0;
  SessionChecks::Coverage coverage;
  uint64_t sessions = 0;
  std::vector<uint64_t> failed;
  const double target = hours * 3600.0;

  const auto launch = [&] {
    const uint64_t seed = next_seed++;
    const std::filesystem::path out = scratch / (std::to_string(seed) + ".txt");
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(kWallSecondsPerSession);
      const SessionResult result = run_session(seed);
      std::ofstream file(out);
      file << (result.passed ? 1 : 0) << ' ' << result.virtual_seconds << ' ' << result.passes;
      for (const auto count : kCoverageCounts) file << ' ' << result.coverage.*count;
      file << '\n' << (result.passed ? std::string() : result.report);
      file.close();
      std::_Exit(0);
    }
    running[pid] = Running{seed, out};
  };

  while (virtual_seconds < target || !running.empty()) {
    while (virtual_seconds < target && static_cast<int>(running.size()) < jobs) launch();
    int status = 0;
    const pid_t pid = ::wait(&status);
    if (pid < 0) break;
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const Running done = it->second;
    running.erase(it);
    ++sessions;
    std::ifstream in(done.out);
    int passed = 0;
    double seconds = 0.0;
    uint64_t checked = 0;
    SessionChecks::Coverage covered;
    in >> passed >> seconds >> checked;
    for (const auto count : kCoverageCounts) in >> covered.*count;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && in) {
      virtual_seconds += seconds;
      passes += checked;
      coverage += covered;
      if (!passed) {
        failed.push_back(done.seed);
        const std::string report(std::istreambuf_iterator<char>(in), {});
        std::printf("%s\n", report.c_str());
      }
    } else {
      failed.push_back(done.seed);
      std::printf("session seed %llu %s; run it again: %s\n",
                  static_cast<unsigned long long>(done.seed),
                  WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                      ? "hangs (wall-time limit)"
                      : ("ends abnormally, status " + std::to_string(status)).c_str(),
                  rerun_command(done.seed).c_str());
    }
    std::printf(
        "seed %llu done: %llu sessions, %.3f virtual hours, %llu passes checked, %zu failed\n",
        static_cast<unsigned long long>(done.seed), static_cast<unsigned long long>(sessions),
        virtual_seconds / 3600.0, static_cast<unsigned long long>(passes), failed.size());
  }
  std::filesystem::remove_all(scratch);
  std::printf(
      "long run: seeds %llu to %llu, %llu sessions, %.3f virtual hours, %llu station "
      "passes checked, %zu failed",
      static_cast<unsigned long long>(first_seed), static_cast<unsigned long long>(next_seed - 1),
      static_cast<unsigned long long>(sessions), virtual_seconds / 3600.0,
      static_cast<unsigned long long>(passes), failed.size());
  for (const uint64_t seed : failed) std::printf(" %llu", static_cast<unsigned long long>(seed));
  std::printf("\n%s\n", describe(coverage).c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace
}  // namespace torvak::sessions

int main(int argc, char** argv) {
  using torvak::sessions::long_run;
  using torvak::sessions::one_seed;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto value_after = [&](std::string_view flag) -> const char* {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == flag) return args[i + 1].data();
    }
    return nullptr;
  };
  if (const char* seed = value_after("--seed")) return one_seed(std::strtoull(seed, nullptr, 10));
  if (const char* hours = value_after("--long-run")) {
    const char* first = value_after("--first-seed");
    const char* jobs = value_after("--jobs");
    return long_run(std::strtod(hours, nullptr), first ? std::strtoull(first, nullptr, 10) : 1000,
                    jobs ? std::max(1, std::atoi(jobs)) : 4);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
