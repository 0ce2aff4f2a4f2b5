// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the latch lines on a thread of its own, so that a device that takes its time
// (a USB serial adapter waits for its control transfer, a rig behind Hamlib for its
// answer or its time-out) never holds up the tick handler that changed them. Only the
// latest lines are kept: lines the thread has not reached yet are replaced by newer
// ones, so a slow device follows late but never falls behind.
//
// On virtual time nothing is late, and a run goes far faster than any device: there
// each change waits until the device has followed it (lock step), so that the device
// sees every change, in order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/common/lpt_hub.h"

namespace torvak {

// Where the lines go; runs on the follower's thread only.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void follow(LatchLines lines) = 0;
};

enum class FollowPace { kRealTime, kLockStep };

class LineFollower final : public LatchOutput {
 public:
  // The sink is taken to start in receive.
  explicit LineFollower(LineSink& sink, FollowPace pace = FollowPace::kRealTime);
  // The latest lines are applied, then the thread ends.
  ~LineFollower() override;
  LineFollower(const LineFollower&) = delete;
  LineFollower& operator=(const LineFollower&) = delete;

  // In real time never blocks and never allocates: one atomic store and a wake-up.
  void lines_changed(int64_t cycles, LatchLines lines) override;
  // From any thread: receive from now on, whatever the program writes later (the last
  // resort for a program that no longer stops).
  void hold_receive();
  // Until the thread has applied the latest lines; false when `limit` passed first.
  bool wait_until_applied(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
  // From any thread: lock step no more (a quit was asked: the program must not wait for
  // a device that is slow to answer); a wait in progress ends at once.
  void stop_pacing();

 private:
  // The wanted state in one word: the lines, the hold, the stop, and a count of
  // changes that makes every store a new value to wake on.
  static constexpr uint32_t kCarrier = 1;
  static constexpr uint32_t kTransmit = 2;
  static constexpr uint32_t kHeld = 4;
  static constexpr uint32_t kStop = 8;
  static constexpr uint32_t kCount = 16;

  void store(uint32_t set, uint32_t clear);
  void run();

  LineSink& sink_;
  const FollowPace pace_;
  std::atomic<uint32_t> wanted_{0};
  std::mutex applied_mutex_;
  std::condition_variable applied_changed_;
  uint32_t applied_ = 0;  // under applied_mutex_
  bool paced_ = true;     // under applied_mutex_
  std::thread thread_;
};

}  // namespace torvak
