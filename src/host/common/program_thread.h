// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a thread of its own, and how it is stopped, the same in a window and
// headless: a request (the script's end, the window closed, a quit signal, the process
// exiting), a grace of five seconds, and then, for a program that has not stopped, the
// line put in receive and the program given up. The thread that watches it (the
// window's, or a headless run's main thread) polls it; the caller ends the process once
// it is given up.
//
// The program's body, the request, the line to receive and the clock are handed in, so
// that the protocol runs the same with a test's program and clock as with the station.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace torvak {

// Milliseconds and sleeping, for the grace period.
class GraceClock {
 public:
  virtual ~GraceClock() = default;
  virtual int64_t now_ms() = 0;
  virtual void sleep_ms(int64_t ms) = 0;
};

// The host's monotonic clock.
class SteadyGraceClock final : public GraceClock {
 public:
  int64_t now_ms() override;
  void sleep_ms(int64_t ms) override;
};

class ProgramThread {
 public:
  static constexpr int64_t kGraceMs = 5000;
  static constexpr int64_t kWaitStepMs = 10;

  struct Parts {
    // The program from start to end, on the new thread. HostQuit (the program left when
    // asked) is a clean end; any other exception is a fault: its message on stderr,
    // status 1 and the line put in receive.
    std::function<void()> body;
    // Any thread: tells the program to leave the clean way.
    std::function<void()> ask_to_stop;
    // Any thread: puts the line in receive whatever the program does.
    std::function<void()> line_to_receive;
  };

  enum class State { running, stopped, abandoned };

  // Starts the body on its own thread.
  ProgramThread(Parts parts, GraceClock& clock);
  // Joins the thread: the body must have ended (a given-up program ends the process).
  ~ProgramThread();
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  // Asks the program to stop; the grace runs from the first request.
  void request_stop();
  // For a loop that keeps running meanwhile (the window's): a quit signal caught since
  // (exit_signals.h) is a request to stop; stopped once the body has ended; abandoned
  // once it has not ended kGraceMs after the first request: the line is then put in
  // receive and stderr says so.
  State poll();
  // Polls on the clock until the program has stopped or is abandoned (a run with no
  // loop of its own).
  State wait();
  // For the process exit: asks the program to stop and waits on the clock until it has,
  // or abandons it after the grace. From the program's own thread it cannot wait, and
  // abandons at once unless the body has ended.
  State stop_and_wait();

  bool ended() const { return ended_; }
  // 0, or 1 after a fault.
  int status() const { return status_; }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void run();
  State abandon();

  Parts parts_;
  GraceClock& clock_;
  std::atomic<bool> ended_{false};
  std::atomic<int> status_{0};
  std::atomic<bool> asked_{false};
  std::atomic<int64_t> asked_at_ms_{0};
  std::atomic<bool> abandoned_{false};
  std::thread thread_;
};

}  // namespace torvak
