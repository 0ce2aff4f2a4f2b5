// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/exit_signals.h"

#include <signal.h>
#include <string.h>

#include <atomic>

namespace torvak {

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kWriteSignals[] = {SIGXFSZ, SIGPIPE};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// What the handlers reach: set before a handler is installed, cleared after it is gone.
std::atomic<int> first_quit_signal{0};
std::atomic<const LineToReceive*> fatal_line{nullptr};

static_assert(std::atomic<const LineToReceive*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "signal handlers need lock-free atomics");

void on_quit_signal(int signal) {
  int none = 0;
  first_quit_signal.compare_exchange_strong(none, signal);
}

void on_fatal_signal(int signal) {
  if (const LineToReceive* line = fatal_line.load()) line->run();
  // SA_RESETHAND has put the default action back; the signal stays blocked until the
  // handler returns, and is then delivered again (a fault also recurs at its
  // instruction), so the process dies of it.
  raise(signal);
}

void set_action(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

sigset_t empty_set() {
  sigset_t set;
  sigemptyset(&set);
  return set;
}

}  // namespace

void ignore_write_signals() {
  for (const int signal : kWriteSignals) set_action(signal, SIG_IGN, 0, empty_set());
}

void catch_quit_signals() {
  first_quit_signal.store(0);
  for (const int signal : kQuitSignals) {
    // A signal ignored when the process started stays ignored: nohup's SIGHUP, and
    // SIGINT and SIGQUIT for a command a script started in the background.
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    // SA_RESTART: a quit is noted, not an error for whatever system call it interrupted.
    set_action(signal, on_quit_signal, SA_RESTART, empty_set());
  }
}

int quit_signal() { return first_quit_signal.load(); }

void catch_fatal_signals(const LineToReceive& line) {
  fatal_line.store(&line);
  // While one fatal signal is handled, the others wait: the line is put in receive once.
  sigset_t fatal = empty_set();
  for (const int signal : kFatalSignals) sigaddset(&fatal, signal);
  for (const int signal : kFatalSignals) {
    set_action(signal, on_fatal_signal, static_cast<int>(SA_RESETHAND | SA_ONSTACK), fatal);
  }
}

void release_signals() {
  for (const int signal : kQuitSignals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (now.sa_handler == on_quit_signal) set_action(signal, SIG_DFL, 0, empty_set());
  }
  for (const int signal : kFatalSignals) set_action(signal, SIG_DFL, 0, empty_set());
  fatal_line.store(nullptr);
}

const char* signal_name(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : "?";
}

SignalStack::SignalStack() : memory_(new char[kBytes]) {
  stack_t stack{};
  stack.ss_sp = memory_.get();
  stack.ss_size = kBytes;
  installed_ = sigaltstack(&stack, nullptr) == 0;
}

SignalStack::~SignalStack() {
  if (!installed_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
}

}  // namespace torvak
