// SPDX-License-Identifier: GPL-3.0-or-later
// How the station's process meets signals, so that no way out leaves the line keyed:
//
//   SIGINT, SIGTERM, SIGHUP, SIGQUIT   a request to leave the clean way (Ctrl+C, kill,
//                                      a closed terminal or dropped login, Ctrl+\),
//                                      unless ignored when the process started (nohup)
//   SIGXFSZ, SIGPIPE                   ignored: a write past a file-size limit or into a
//                                      closed pipe fails (EFBIG, EPIPE), and the station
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

// Called from the signal handler (so async-signal-safe) on every quit signal.
using QuitHook = void (*)(void* context);

// Writes that would raise SIGXFSZ or SIGPIPE fail with an error instead.
void ignore_write_signals();

// Notes the first quit signal (see quit_signal) and calls `hook`, if any, on each.
// Leaves a quit signal that is ignored as it is.
void catch_quit_signals(QuitHook hook = nullptr, void* context = nullptr);
// The first quit signal caught since catch_quit_signals, 0 when none.
int quit_signal();

// A fatal signal runs `line.run()` and then kills the process by the same signal.
void catch_fatal_signals(const LineToReceive& line);

// Puts the default action back for every signal above that was caught or ignored here,
// and forgets the hook and line.
void release_signals();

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
