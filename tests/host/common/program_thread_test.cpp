// SPDX-License-Identifier: GPL-3.0-or-later
// The quit protocol with a program that stops when asked, one that never does, and one
// that faults; on a test clock, so that the five seconds of grace pass at once.
#include "host/common/program_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/pc.h"

namespace torvak {
namespace {

// Each sleep moves the clock on by the time asked and nothing else moves it; `frozen`
// keeps it still, so that a wait can only end by the program stopping.
class TestClock final : public GraceClock {
 public:
  int64_t now_ms() override { return now; }
  void sleep_ms(int64_t ms) override {
    if (!frozen) now += ms;
    std::this_thread::yield();
  }
  std::atomic<int64_t> now{1000};
  bool frozen = false;
};

// A program body that runs until it is released: by a stop request when it heeds them,
// by the test's end when it does not.
class TestProgram {
 public:
  explicit TestProgram(bool heeds_requests) : heeds_requests_(heeds_requests) {}

  ProgramThread::Parts parts() {
    ProgramThread::Parts parts;
    parts.body = [this] {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      if (heeds_requests_) throw HostQuit{};
    };
    parts.ask_to_stop = [this] {
      ++asked;
      if (heeds_requests_) release();
    };
    parts.line_to_receive = [this] { ++lines_to_receive; };
    return parts;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  std::atomic<int> asked{0};
  std::atomic<int> lines_to_receive{0};

 private:
  const bool heeds_requests_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

void wait_for_end(const ProgramThread& thread) {
  while (!thread.ended()) std::this_thread::yield();
}

TEST(ProgramThread, AProgramThatStopsWhenAskedEndsCleanlyWithTheLineLeftToIt) {
  TestClock clock;
  clock.frozen = true;  // no grace can run out: only the program's end ends the wait
  TestProgram program(true);
  ProgramThread thread(program.parts(), clock);
  EXPECT_EQ(thread.poll(), ProgramThread::State::running);
  EXPECT_EQ(thread.stop_and_wait(), ProgramThread::State::stopped);
  EXPECT_EQ(thread.status(), 0);
  EXPECT_EQ(program.asked, 1);
  EXPECT_EQ(program.lines_to_receive, 0);  // the program put the line in receive itself
  EXPECT_EQ(thread.poll(), ProgramThread::State::stopped);
}

TEST(ProgramThread, AProgramThatDoesNotStopIsGivenUpAfterTheGraceWithTheLineInReceive) {
  TestClock clock;
  TestProgram program(false);
  {
    ProgramThread thread(program.parts(), clock);
    // The window's loop: a request, then polls as time passes.
    thread.request_stop();
    clock.now += ProgramThread::kGraceMs - 1;
    EXPECT_EQ(thread.poll(), ProgramThread::State::running);
    thread.request_stop();  // a second close of the window does not restart the grace
    EXPECT_EQ(program.lines_to_receive, 0);
    clock.now += 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(thread.poll(), ProgramThread::State::abandoned);
    EXPECT_EQ(thread.poll(), ProgramThread::State::abandoned);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "torvak: the program does not stop; line put in receive, leaving\n");
    EXPECT_EQ(program.lines_to_receive, 1);  // once, however often it is polled
    EXPECT_FALSE(thread.ended());
    program.release();
  }
  EXPECT_EQ(program.asked, 2);
}

TEST(ProgramThread, AtTheProcessExitAProgramThatDoesNotStopIsGivenUpAfterTheGrace) {
  TestClock clock;
  TestProgram program(false);
  ProgramThread thread(program.parts(), clock);
  const int64_t asked_at = clock.now;
  testing::internal::CaptureStderr();
  EXPECT_EQ(thread.stop_and_wait(), ProgramThread::State::abandoned);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock.now - asked_at, ProgramThread::kGraceMs);
  EXPECT_EQ(program.lines_to_receive, 1);
  program.release();
}

TEST(ProgramThread, AFaultPutsTheLineInReceiveAndEndsWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* message;
  } cases[] = {
      {"exception", [] { throw std::runtime_error("disk on fire"); }, "torvak: disk on fire\n"},
      {"anything", [] { throw 42; }, "torvak: the program failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    std::atomic<int> lines{0};
    ProgramThread::Parts parts;
    parts.body = c.body;
    parts.ask_to_stop = [] {};
    parts.line_to_receive = [&lines] { ++lines; };
    testing::internal::CaptureStderr();
    ProgramThread thread(std::move(parts), clock);
    wait_for_end(thread);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(thread.status(), 1);
    EXPECT_EQ(lines, 1);
    // The window's loop and the exit-time handler then find it stopped: nothing more.
    EXPECT_EQ(thread.poll(), ProgramThread::State::stopped);
    EXPECT_EQ(thread.stop_and_wait(), ProgramThread::State::stopped);
    EXPECT_EQ(lines, 1);
  }
}

TEST(ProgramThread, AProgramThatEndsByItselfNeedsNoRequest) {
  TestClock clock;
  std::atomic<int> lines{0};
  ProgramThread::Parts parts;
  parts.body = [] {};  // 4. END
  parts.ask_to_stop = [] { ADD_FAILURE() << "asked to stop"; };
  parts.line_to_receive = [&lines] { ++lines; };
  ProgramThread thread(std::move(parts), clock);
  wait_for_end(thread);
  EXPECT_EQ(thread.poll(), ProgramThread::State::stopped);
  EXPECT_EQ(thread.status(), 0);
  EXPECT_EQ(lines, 0);
}

}  // namespace
}  // namespace torvak
