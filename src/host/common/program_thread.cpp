// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/program_thread.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "host/common/exit_signals.h"
#include "platform/pc.h"

namespace torvak {

int64_t SteadyGraceClock::now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyGraceClock::sleep_ms(int64_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ProgramThread::ProgramThread(Parts parts, GraceClock& clock)
    : parts_(std::move(parts)), clock_(clock), thread_([this] { run(); }) {}

ProgramThread::~ProgramThread() {
  if (thread_.joinable()) thread_.join();
}

void ProgramThread::run() {
  // A fatal signal from a stack overflow still runs its handler.
  const SignalStack signal_stack;
  pthread_setname_np(pthread_self(), "program");
  try {
    parts_.body();
  } catch (const HostQuit&) {
    // The program leaves by itself when asked to; nothing more to do.
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "torvak: %s\n", fault.what());
    status_ = 1;
  } catch (...) {
    std::fputs("torvak: the program failed\n", stderr);
    status_ = 1;
  }
  // A fault may have left the carrier keyed.
  if (status_ != 0) parts_.line_to_receive();
  ended_ = true;
}

void ProgramThread::request_stop() {
  if (!asked_.exchange(true)) asked_at_ms_ = clock_.now_ms();
  parts_.ask_to_stop();
}

ProgramThread::State ProgramThread::poll() {
  if (ended_) return State::stopped;
  if (!asked_ && quit_signal() != 0) request_stop();
  if (abandoned_) return State::abandoned;
  if (asked_ && clock_.now_ms() - asked_at_ms_ >= kGraceMs) return abandon();
  return State::running;
}

ProgramThread::State ProgramThread::wait() {
  for (;;) {
    const State state = poll();
    if (state != State::running) return state;
    clock_.sleep_ms(kWaitStepMs);
  }
}

ProgramThread::State ProgramThread::stop_and_wait() {
  if (std::this_thread::get_id() == thread_.get_id()) {
    return ended_ ? State::stopped : abandon();
  }
  request_stop();
  return wait();
}

// The program's thread is stuck where it never looks for a quit request (a busy wait
// in the tick handler, say): the transmitter must not stay keyed.
ProgramThread::State ProgramThread::abandon() {
  if (!abandoned_.exchange(true)) {
    std::fputs("torvak: the program does not stop; line put in receive, leaving\n", stderr);
    parts_.line_to_receive();
  }
  return State::abandoned;
}

}  // namespace torvak
