// SPDX-License-Identifier: GPL-3.0-or-later
// How the station's process meets signals, so that no way out leaves the line keyed:
//
//   SIGINT, SIGTERM, SIGHUP, SIGQUIT   a request to leave the clean way (Ctrl+C, kill,
//                                      a closed terminal or dropped login, Ctrl+\),
//                                      unless ignored when the process started (nohup)
//   SIGXFSZ, SIGPIPE                   ignored for the whole process, from its start: a
//                                      write past a file-size limit or into a closed pipe
//                                      or socket fails (EFBIG, EPIPE), and the station
//                                      handles a failed write
//   SIGSEGV, SIGBUS, SIGILL, SIGFPE,   the line to receive, then the default action
//   SIGABRT                            (the process dies of the same signal)
//
// One set of handlers per process: these are process-wide by nature.
#pragma once

#include <csignal>
#include <cstddef>
#include <memory>

#include "host/common/line_to_receive.h"

namespace torvak {

// Writes that would raise SIGXFSZ or SIGPIPE fail with an error instead, for good: a
// library that writes to a rig that went away (Hamlib's close) fails its write too.
void ignore_write_signals();

// Notes the first quit signal (see quit_signal).
// Leaves a quit signal that is ignored as it is.
void catch_quit_signals();
// The first quit signal caught since catch_quit_signals, 0 when none.
int quit_signal();

// A fatal signal runs `line.run()` and then kills the process by the same signal.
void catch_fatal_signals(const LineToReceive& line);

// Puts the default action back for every quit and fatal signal caught here, and forgets
// the line. The write signals stay ignored.
void release_signals();

// The quit and fatal signals caught for the length of a run, the same in a window and
// headless: a quit is noted (ProgramThread::poll asks the program to stop), a fatal
// signal runs `line`.
class RunSignals {
 public:
  explicit RunSignals(const LineToReceive& line) {
    catch_quit_signals();
    catch_fatal_signals(line);
  }
  ~RunSignals() { release_signals(); }
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
};

// The signal's name without "SIG" ("TERM"), for messages.
const char* signal_name(int signal);

// An alternate signal stack for the calling thread for its lifetime, so that a fatal
// signal from a stack overflow can still run its handler.
class SignalStack {
 public:
  SignalStack();
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  static constexpr size_t kBytes = 64 * 1024;
  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
};

}  // namespace torvak
