// SPDX-License-Identifier: GPL-3.0-or-later
// The real computer as the emulated PC's host: the host's clock, sleeping while the
// program idles, keys from the window, and frames for the window.
//
// Ticks are paced one of two ways. On time: the host wakes for each tick's deadline
// (490 times a second), for outputs that a tick keys as it runs (a real printer port,
// serial lines, a rig's PTT). In batches: the PC's clock trails the host's
// (Host::clock_trail) and the host sleeps a batch period past the next deadline, then
// lets the ticks due meanwhile run back to back, each at its own deadline on the PC's
// clock; what they key carries that time to the sound (TimedAudioOut), so nothing the
// program or a listener can observe moves.
//
// A key is stamped with the host's time as it arrives and reaches the program once the
// PC's clock has come to that time: between the same two ticks, whichever the pace.
//
// advance, idle_until and service run on the program's thread; post_key and wake
// may be called from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "host/formats/key_names.h"
#include "host/live/frame_copy_decision.h"
#include "host/live/frame_exchange.h"
#include "host/live/host_time.h"
#include "host/live/pi_mutex.h"
#include "host/live/screen_copy.h"
#include "host/live/station_status.h"
#include "platform/pc.h"

namespace torvak {

enum class TickPace { kOnTime, kBatched };

// Batched: how long past a deadline the host sleeps at most before the ticks run, or
// until the next frame is due if that is sooner: the period of frames while the screen
// moves (100 ms), so that a batch of about 49 ticks and a frame share each wake-up.
inline constexpr int64_t kTickBatchCycles = kMovingFrameCycles;
// Batched: how far the PC's clock may trail the host's: a batch, and 25 ms for a wake-up
// delayed by a busy computer. Further behind, the clock jumps and the scheduler's
// catch-up bound drops ticks, as a late clock on time does.
inline constexpr int64_t kBatchTrailCycles = kTickBatchCycles + kTimerInputHz / 40;
constexpr int64_t pc_trail(TickPace pace) {
  return pace == TickPace::kBatched ? kBatchTrailCycles : 0;
}

class LiveHost final : public Host {
 public:
  // `time`: the host's clock and sleep, outliving the host. `frames`: where to put the
  // screen (nullptr: nowhere).
  explicit LiveHost(HostTime& time, FrameExchange* frames = nullptr,
                    TickPace pace = TickPace::kOnTime);

  int64_t advance(int64_t cycles) override;
  void idle_until(int64_t deadline) override;
  int64_t service(Pc& pc) override;
  bool real_clock() const override { return true; }
  int64_t clock_trail() const override { return pc_trail(pace_); }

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
  // microseconds, more from an idle virtual CPU) does not make the tick late. On time only.
  void set_awake_before_deadline(int64_t cycles) { awake_cycles_.store(cycles); }

 private:
  static constexpr size_t kKeyQueue = 64;
  struct StampedKey {
    KeyStroke key;
    int64_t arrived = 0;  // the host's time
  };

  FrameDecision frame_decision(const Pc& pc, int64_t now, bool program_idle) const;
  void take_frame(Pc& pc, int64_t now);
  void idle_on_time(int64_t deadline);
  void idle_batched(int64_t deadline);
  // Keys that have arrived by the PC's time `now` into the keyboard; when the next
  // one is due (INT64_MAX: none waits).
  int64_t deliver_keys(Pc& pc, int64_t now);

  HostTime& time_;
  FrameExchange* frames_;
  const TickPace pace_;
  Pc* pc_ = nullptr;
  std::function<StationStatus()> status_;
  std::function<void()> receive_;
  ScreenCopy screen_;
  int64_t last_copy_ = kNoCopy;
  int64_t copy_cost_ = kTimerInputHz / 1000;  // how long a copy takes, from 1 ms
  bool key_since_copy_ = false;
  bool changed_at_last_copy_ = true;

  // Shared with the window's thread (see pi_mutex.h).
  PiMutex keys_mutex_;
  std::array<StampedKey, kKeyQueue> keys_{};
  size_t key_head_ = 0;
  size_t key_count_ = 0;
  std::atomic<int64_t> awake_cycles_{0};
};

// Gives the calling thread the finest timer slack and, with `realtime`, asks for
// SCHED_FIFO (true when granted), so that a sleep to a tick deadline wakes close to it.
bool tune_for_ticks(bool realtime = true);

}  // namespace torvak
