// The real computer as the emulated PC's host: the monotonic clock, sleeping while
// the program idles, keys from the window, and frames for the window.
//
// advance, idle_until and service run on the program's thread; post_key and wake
// may be called from any thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/live/frame_exchange.h"
#include "host/live/live_clock.h"
#include "host/sim/key_names.h"
#include "platform/pc.h"

namespace torvak {

// About 60 frames a second while the screen changes; down to 10 while it does not.
inline constexpr int64_t kFramePeriodCycles = kTimerInputHz / 60;
inline constexpr int64_t kSlowestFrameCycles = kTimerInputHz / 10;

class LiveHost final : public Host {
 public:
  // `frames`: where to put the screen (nullptr: nowhere).
  explicit LiveHost(FrameExchange* frames = nullptr);

  int64_t advance(int64_t cycles) override;
  void idle_until(int64_t deadline) override;
  int64_t service(Pc& pc) override;
  bool real_clock() const override { return true; }

  // The PC whose host this is, so that a key arriving during a sleep is delivered at
  // once rather than at the next service time.
  void attach(Pc& pc) { pc_ = &pc; }

  // A key for the keyboard; dropped when the queue is full (as a full BIOS buffer
  // drops it).
  void post_key(KeyStroke key);
  // Ends a sleep now (after pc.request_quit(), so the program sees it at once).
  void wake();
  // From any thread: while non-zero, the last `cycles` before each deadline are waited out
  // awake on the clock rather than asleep, so that a late wake-up (tens to hundreds of
  // microseconds, more from an idle virtual CPU) does not make the tick late.
  void set_awake_before_deadline(int64_t cycles) { awake_cycles_.store(cycles); }

  const LiveClock& clock() const { return clock_; }

 private:
  static constexpr size_t kKeyQueue = 64;
  // Room kept before the next event beyond a copy's measured cost, and how late a
  // frame may be before it is taken whether or not the program idles (still not in
  // the way of a tick).
  static constexpr int64_t kFrameRoom = kTimerInputHz / 5000;   // 200 us
  static constexpr int64_t kFrameOverdue = kTimerInputHz / 20;  // 50 ms
  static constexpr int64_t kAfterTick = kTimerInputHz / 2500;   // 400 us: its handler ran

  void take_frame(Pc& pc, int64_t now);

  LiveClock clock_;
  FrameExchange* frames_;
  Pc* pc_ = nullptr;
  int64_t next_frame_ = 0;
  int64_t frame_cost_ = kTimerInputHz / 1000;  // how long a copy takes, from 1 ms
  int64_t frame_interval_ = kFramePeriodCycles;
  int64_t after_tick_ = 0;  // when an overdue frame is taken at the latest (0: none)

  std::mutex mutex_;
  std::condition_variable wake_up_;
  std::array<KeyStroke, kKeyQueue> keys_{};
  size_t key_head_ = 0;
  size_t key_count_ = 0;
  bool woken_ = false;
  std::atomic<int64_t> awake_cycles_{0};
};

// Gives the calling thread the finest timer slack and, with `realtime`, asks for
// SCHED_FIFO (true when granted), so that a sleep to a tick deadline wakes close to it.
bool tune_for_ticks(bool realtime = true);

}  // namespace torvak
