// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <functional>
#include <mutex>
#include <utility>

#include "host/formats/key_names.h"
#include "host/live/frame_copy_decision.h"
#include "host/live/frame_exchange.h"
#include "host/live/live_clock.h"
#include "host/live/pi_mutex.h"
#include "host/live/screen_copy.h"
#include "host/live/station_status.h"
#include "platform/pc.h"

namespace torvak {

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
  // What the station is doing, read on the program's thread for each frame.
  void watch(std::function<StationStatus()> status) { status_ = std::move(status); }
  // Called on the program's thread whenever it idles, and between its operations when it
  // has not idled for a while, never inside the tick handler: where the receive history
  // takes what the station drew since the last call. It must be quick and allocate
  // nothing.
  void watch_receive(std::function<void()> take) { receive_ = std::move(take); }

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

  FrameDecision frame_decision(const Pc& pc, int64_t now, bool program_idle) const;
  void take_frame(Pc& pc, int64_t now);

  LiveClock clock_;
  FrameExchange* frames_;
  Pc* pc_ = nullptr;
  std::function<StationStatus()> status_;
  std::function<void()> receive_;
  ScreenCopy screen_;
  int64_t last_copy_ = kNoCopy;
  int64_t copy_cost_ = kTimerInputHz / 1000;  // how long a copy takes, from 1 ms
  bool key_since_copy_ = false;
  bool changed_at_last_copy_ = true;

  PiMutex mutex_;
  std::condition_variable_any wake_up_;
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
