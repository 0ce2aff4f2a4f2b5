// SPDX-License-Identifier: GPL-3.0-or-later
// The thread between the tick handler and a slow device: the program never waits for
// it in real time, the device gets the latest lines, and the end applies them.
#include "host/rig/line_follower.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace torvak {
namespace {

constexpr LatchLines kReceive{false, false};
constexpr LatchLines kStandby{true, false};
constexpr LatchLines kCarrier{true, true};

// A device that holds its first call until the test lets it go.
class HeldSink final : public LineSink {
 public:
  void follow(LatchLines lines) override {
    std::unique_lock lock(mutex_);
    heard_.push_back(lines);
    entered_.notify_all();
    released_.wait(lock, [this] { return free_; });
  }
  void wait_for_first_call() {
    std::unique_lock lock(mutex_);
    entered_.wait(lock, [this] { return !heard_.empty(); });
  }
  void release() {
    const std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }
  std::vector<LatchLines> heard() {
    const std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  std::condition_variable released_;
  bool free_ = false;
  std::vector<LatchLines> heard_;
};

TEST(LineFollower, TheProgramNeverWaitsAndTheDeviceGetsTheLatestLines) {
  HeldSink sink;
  {
    LineFollower follower(sink);
    follower.lines_changed(1, kStandby);
    sink.wait_for_first_call();
    // The device is busy with standby: a whole Hell character's changes pass without
    // the program waiting for it (a wait would hang here).
    for (int i = 0; i < 100; ++i) follower.lines_changed(2 + i, i % 2 == 0 ? kCarrier : kStandby);
    follower.lines_changed(200, kCarrier);
    sink.release();
    ASSERT_TRUE(follower.wait_until_applied());
    EXPECT_EQ(sink.heard(), (std::vector<LatchLines>{kStandby, kCarrier}));
    follower.lines_changed(300, kStandby);
    follower.lines_changed(301, kReceive);
  }  // the end applies the last lines
  EXPECT_EQ(sink.heard().back(), kReceive);
}

TEST(LineFollower, AHeldFollowerStaysInReceive) {
  HeldSink sink;
  sink.release();
  LineFollower follower(sink, FollowPace::kLockStep);
  follower.lines_changed(1, kCarrier);  // lock step: followed before this returns
  EXPECT_EQ(sink.heard(), (std::vector<LatchLines>{kCarrier}));
  follower.hold_receive();
  ASSERT_TRUE(follower.wait_until_applied(std::chrono::milliseconds(10000)));
  // A program that still runs keys nothing any more.
  follower.lines_changed(2, kStandby);
  follower.lines_changed(3, kCarrier);
  ASSERT_TRUE(follower.wait_until_applied());
  EXPECT_EQ(sink.heard(), (std::vector<LatchLines>{kCarrier, kReceive}));
}

}  // namespace
}  // namespace torvak
