// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/file_player.h"

#include <pthread.h>

#include <chrono>

namespace torvak {

namespace {
// Each pass lays out what the next ones will not reach before it is read: a wake-up
// every 100 ms, the strengths always at least 100 ms ahead of the clock.
constexpr auto kPeriod = std::chrono::milliseconds(100);
constexpr int64_t kLeadCycles = kTimerInputHz / 5;  // 200 ms ahead
}  // namespace

FilePlayer::FilePlayer(AudioDetector& detector, const LiveClock& clock)
    : detector_(detector), clock_(clock), thread_(&FilePlayer::run, this) {}

FilePlayer::~FilePlayer() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stop_asked_.notify_all();
  thread_.join();
}

void FilePlayer::run() {
  pthread_setname_np(pthread_self(), "file player");
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    const bool more = detector_.pump(clock_.now() + kLeadCycles);
    lock.lock();
    if (!more) break;
    stop_asked_.wait_for(lock, kPeriod, [this] { return stop_; });
  }
}

}  // namespace torvak
