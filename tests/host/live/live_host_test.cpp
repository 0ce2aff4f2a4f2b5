// SPDX-License-Identifier: GPL-3.0-or-later
// The live host on a clock the test moves: ticks in batches take each tick at its own
// deadline however late the host lets them run, keys reach the program between the
// same two ticks as on time, and what the ticks key sounds sample for sample as it
// does on time.
#include "host/live/live_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/audio/keyed_tone.h"
#include "host/audio/tx_audio_file.h"
#include "host/common/lpt_hub.h"
#include "host/live/frame_exchange.h"
#include "host/live/timed_audio_stream.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

constexpr uint32_t kDivisor = 2434;  // the station's default tick
constexpr int kRate = 48000;
constexpr int kBufferSamples = 512;
// One buffer of the sound device, on the emulated clock.
constexpr int64_t kBufferCycles = int64_t{kBufferSamples} * kTimerInputHz / kRate;

// The host's clock as the test moves it: a sleep jumps to its end, or to a key that
// arrives before it; each reading moves it `step` on (the host's own work taking time);
// the sound device's callback runs each time the clock passes one of its buffers.
class TestTime final : public HostTime {
 public:
  struct Key {
    int64_t at;
    KeyStroke key;
  };

  int64_t step = 0;
  std::vector<Key> keys;  // in time order
  LiveHost* host = nullptr;
  TimedAudioStream<KeyedTone>* sound = nullptr;
  mutable std::vector<int16_t> played;
  int sleeps = 0;
  // The window, taking what frames there are while the program sleeps.
  FrameExchange* frames = nullptr;
  int frames_taken = 0;

  int64_t now() const override {
    move_to(now_ + step);
    return now_;
  }
  bool sleep_until(int64_t cycles) override {
    ++sleeps;
    if (frames != nullptr && frames->take() != nullptr) ++frames_taken;
    if (!woken_) {
      while (next_key_ < keys.size() && keys[next_key_].at <= cycles && !woken_) {
        move_to(keys[next_key_].at);
      }
      if (!woken_) move_to(cycles);
    }
    const bool woken = woken_;
    woken_ = false;
    return woken;
  }
  void wake() override { woken_ = true; }
  // The time, as the sound device's callback reads it (without moving it).
  int64_t current() const { return now_; }

 private:
  // Keys and buffers due on the way, in time order.
  void move_to(int64_t cycles) const {
    for (;;) {
      const int64_t key = next_key_ < keys.size() ? keys[next_key_].at : INT64_MAX;
      const int64_t buffer = sound != nullptr ? next_buffer_ : INT64_MAX;
      const int64_t next = std::min(key, buffer);
      if (next > cycles) break;
      now_ = std::max(now_, next);
      if (next == key) {
        host->post_key(keys[next_key_++].key);
      } else {
        next_buffer_ += kBufferCycles;
        const size_t first = played.size();
        played.resize(first + kBufferSamples);
        sound->fill(std::span(played).subspan(first));
      }
    }
    now_ = std::max(now_, cycles);
  }

  mutable int64_t now_ = 0;
  mutable size_t next_key_ = 0;
  mutable int64_t next_buffer_ = kBufferCycles;
  mutable bool woken_ = false;
};

// The sound device's view of the host's clock.
class DeviceClock final : public CycleClock {
 public:
  explicit DeviceClock(const TestTime& time) : time_(time) {}
  int64_t now() const override { return time_.current(); }

 private:
  const TestTime& time_;
};

// The transmitter on the sound stream, as TxAudioLive plays it.
class ToneOut final : public LatchOutput {
 public:
  explicit ToneOut(TimedAudioStream<KeyedTone>& stream) : stream_(stream) {}
  void lines_changed(int64_t cycles, LatchLines lines) override {
    if (const std::optional<ToneChange> change = keying_.change(cycles, lines))
      stream_.post(*change);
  }

 private:
  TimedAudioStream<KeyedTone>& stream_;
  ToneKeying keying_{ToneSettings{kRate, 1000, std::nullopt, 0}};
};

struct PortWrite {
  int64_t cycles;
  uint8_t value;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

struct Seen {
  std::vector<int64_t> tick_deadlines;
  std::vector<int64_t> tick_lateness;
  std::vector<PortWrite> writes;     // the data latch, as the ticks key it
  std::vector<size_t> ticks_at_key;  // ticks taken when each key was read
  std::vector<int64_t> key_read_at;
  std::vector<int16_t> played;
  int sleeps = 0;
  int frames_taken = 0;
};

class Recorder final : public TickObserver, public PortObserver {
 public:
  explicit Recorder(Seen& run) : run_(run) {}
  void tick_taken(int64_t deadline, int64_t taken) override {
    run_.tick_deadlines.push_back(deadline);
    run_.tick_lateness.push_back(taken - deadline);
  }
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override {
    if (port == 0x378) run_.writes.push_back({cycles, value});
  }

 private:
  Seen& run_;
};

// The tick keys the carrier in a pattern of its own (on for three ticks, off for two),
// with the transmitter on, as a transmitter of half-dots would. The BIOS's first tick
// sets the station's tick rate: from a handler on virtual time, at the same emulated
// time whatever the host's clock does.
struct Keyer {
  Pc* pc = nullptr;
  unsigned ticks = 0;
  bool started = false;
  bool draws = false;  // a dot on the screen at each tick (graphics mode)
  static void tick(void* context) {
    auto& self = *static_cast<Keyer*>(context);
    Pc& pc = *self.pc;
    if (!self.started) {
      pc.outb(0x43, 0x34);
      pc.outb(0x40, kDivisor & 0xFF);
      pc.outb(0x40, kDivisor >> 8);
      self.started = true;
    } else {
      pc.outb(0x378, self.ticks % 5 < 3 ? 0xF6 : 0xF5);
      if (self.draws) pc.write_pixel(15, static_cast<uint16_t>(self.ticks % 640), 10);
      ++self.ticks;
    }
    pc.outb(0x20, 0x20);
  }
};

struct Conditions {
  TickPace pace = TickPace::kOnTime;
  int64_t step = 0;
  int64_t latency = timed_audio_latency(kBufferCycles, kBatchTrailCycles);
  std::vector<TestTime::Key> keys = {};
  bool frames = false;  // a window, and a screen that moves
};

constexpr int64_t kRunCycles = kTimerInputHz * 3 / 2;

Seen seen_with(const Conditions& setup) {
  Seen result;
  TestTime time;
  time.step = setup.step;
  time.keys = setup.keys;
  FrameExchange frames;
  LiveHost host(time, setup.frames ? &frames : nullptr, setup.pace);
  time.host = &host;
  if (setup.frames) time.frames = &frames;
  const DeviceClock device_clock(time);
  TimedAudioStream<KeyedTone> sound(device_clock);
  sound.start(KeyedTone(kRate, 1000, 0, kTxAmplitude), kBufferCycles, setup.latency);
  time.sound = &sound;

  test::TempDir dir;
  Pc pc(host, PcConfig{dir.path(), 0x378, 959342400, PcConfig{}.font_path});
  host.attach(pc);
  LptHub hub;
  ToneOut tone(sound);
  hub.add_output(&tone);
  pc.plug_lpt(&hub);
  Recorder recorder(result);
  pc.set_tick_observer(&recorder);
  pc.set_port_observer(&recorder);
  Keyer keyer{&pc};
  if (setup.frames) {
    pc.set_video_mode(0x12);
    keyer.draws = true;
  }
  pc.set_vector8({&Keyer::tick, &keyer});
  // The program's foreground: waits for keys.
  while (pc.now() < kRunCycles) {
    if (!pc.key_waiting()) continue;
    result.ticks_at_key.push_back(keyer.ticks);
    result.key_read_at.push_back(pc.now());
    pc.read_key();
  }
  pc.set_port_observer(nullptr);
  pc.set_tick_observer(nullptr);
  result.played = std::move(time.played);
  result.sleeps = time.sleeps;
  result.frames_taken = time.frames_taken;
  return result;
}

// The samples the device played by `cycles` on the host's clock (a host whose clock
// moves with its work has gone a little further by the end).
std::vector<int16_t> played_until(const Seen& seen, int64_t cycles) {
  const auto buffers = static_cast<size_t>(cycles / kBufferCycles);
  std::vector<int16_t> played = seen.played;
  played.resize(std::min(played.size(), buffers * kBufferSamples));
  return played;
}

// Between two ticks, well clear of both.
int64_t between_ticks(int64_t first_deadline, int n) {
  return first_deadline + n * int64_t{kDivisor} + kDivisor / 3;
}

TEST(TickBatches, TicksAreTakenAtTheirDeadlinesAndKeyAsOnTime) {
  const Seen on_time = seen_with({});
  ASSERT_GT(on_time.tick_deadlines.size(), 600u);
  ASSERT_EQ(on_time.sleeps, static_cast<int>(on_time.tick_deadlines.size()));
  for (const int64_t step : {int64_t{0}, int64_t{40}}) {
    SCOPED_TRACE(step);
    const Seen batched = seen_with({.pace = TickPace::kBatched, .step = step});
    EXPECT_EQ(batched.tick_deadlines, on_time.tick_deadlines);
    EXPECT_TRUE(std::all_of(batched.tick_lateness.begin(), batched.tick_lateness.end(),
                            [](int64_t late) { return late == 0; }));
    EXPECT_EQ(batched.writes, on_time.writes);
    // A wake-up a batch: one for each frame period, not one a tick.
    EXPECT_LT(batched.sleeps, static_cast<int>(kRunCycles / kTickBatchCycles) + 4);
  }
}

TEST(TickBatches, AKeyReachesTheProgramBetweenTheSameTwoTicks) {
  // The first keyed tick's (the BIOS's own came before).
  const int64_t first = seen_with({}).tick_deadlines.at(1);
  Conditions setup;
  // In the first tick's batch, late in a batch, and two close together.
  for (const int n : {0, 20, 250, 251, 500}) {
    setup.keys.push_back({between_ticks(first, n), KeyStroke{'a', 0x1E}});
  }
  const Seen on_time = seen_with(setup);
  setup.pace = TickPace::kBatched;
  const Seen batched = seen_with(setup);
  ASSERT_EQ(on_time.ticks_at_key.size(), setup.keys.size());
  EXPECT_EQ(batched.ticks_at_key, on_time.ticks_at_key);
  for (size_t i = 0; i < setup.keys.size(); ++i) {
    // The ticks whose deadlines came before the key, and the key at its own time.
    EXPECT_EQ(on_time.ticks_at_key[i],
              static_cast<size_t>((setup.keys[i].at - first) / kDivisor + 1));
    EXPECT_GE(batched.key_read_at[i], setup.keys[i].at);
    EXPECT_LT(batched.key_read_at[i], setup.keys[i].at + 16);
  }
}

TEST(TickBatches, TheKeyedSoundIsTheSameSampleForSampleWhenItsLatencyCoversTheTrail) {
  const Seen on_time = seen_with({});
  const Seen batched = seen_with({.pace = TickPace::kBatched, .step = 40});
  ASSERT_GT(on_time.played.size(), size_t{kRate});
  // The tone sounds, and is keyed.
  EXPECT_NE(std::count(on_time.played.begin(), on_time.played.end(), int16_t{0}),
            static_cast<std::ptrdiff_t>(on_time.played.size()));
  EXPECT_EQ(played_until(batched, kRunCycles), played_until(on_time, kRunCycles));

  // With only the latency of ticks on time, changes made late in a batch miss their
  // samples.
  const int64_t short_latency = timed_audio_latency(kBufferCycles, 0);
  const Seen on_time_short = seen_with({.latency = short_latency});
  const Seen batched_short =
      seen_with({.pace = TickPace::kBatched, .step = 40, .latency = short_latency});
  EXPECT_NE(played_until(batched_short, kRunCycles), played_until(on_time_short, kRunCycles));
}

TEST(TickBatches, FramesAndBatchesShareTheWakeUps) {
  const Seen batched = seen_with({.pace = TickPace::kBatched, .step = 40, .frames = true});
  const auto frame_periods = static_cast<int>(kRunCycles / kMovingFrameCycles);
  // A frame for the window at each wake-up, at the frames' own pace.
  EXPECT_GE(batched.frames_taken, frame_periods - 2);
  EXPECT_LE(batched.sleeps, frame_periods + 3);
  EXPECT_TRUE(std::all_of(batched.tick_lateness.begin(), batched.tick_lateness.end(),
                          [](int64_t late) { return late == 0; }));
}

}  // namespace
}  // namespace torvak
