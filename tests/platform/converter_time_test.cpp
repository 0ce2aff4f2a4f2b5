// SPDX-License-Identifier: GPL-3.0-or-later
// The station's pulse-width converter on a host with a real clock: with the simulated
// band plugged in, the tick handler's measurement runs on virtual time and gives the
// simulation's samples however the real clock behaves meanwhile; a device that needs
// real time is still measured on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/cw_keyer.h"
#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "host/band/sim_band.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

namespace torvak::test {
namespace {

constexpr uint16_t kLpt = 0x378;
constexpr size_t kSamples = 200;  // 0.4 s of ticks

// A real clock that moves by the operations' costs, except inside the tick handler once
// `in_handler` is set: there it moves `in_handler_step` at every reading (0: it stands,
// as if no time passed; 5 ms: the thread is preempted at every step). A busy wait on a
// clock that stands would never end, so it gives up after a million such readings.
struct RealClock final : Host {
  int64_t now = 0;
  const Pc* pc = nullptr;
  bool in_handler = false;
  int64_t in_handler_step = 0;
  int readings = 0;
  int64_t advance(int64_t cycles) override {
    if (!in_handler || pc->interrupts_enabled()) return now += cycles;
    if (++readings > 1'000'000) throw std::runtime_error("busy wait on a clock that stands");
    return now += in_handler_step;
  }
  void idle_until(int64_t deadline) override {
    readings = 0;
    now = std::max(now, deadline);
  }
  int64_t service(Pc&) override { return std::numeric_limits<int64_t>::max(); }
  bool real_clock() const override { return true; }
};

// The simulated band behind pins that claim to be real.
struct RealPins final : LptDevice {
  explicit RealPins(LptDevice& inner) : device(inner) {}
  LptDevice& device;
  void data_written(int64_t cycles, uint8_t value) override { device.data_written(cycles, value); }
  uint8_t status(int64_t cycles) override { return device.status(cycles); }
  bool needs_real_time() const override { return true; }
};

struct Taken final : TickObserver {
  std::vector<int64_t> at;
  void tick_taken(int64_t, int64_t taken) override { at.push_back(taken); }
};

struct Reception {
  std::vector<int16_t> samples;
  std::vector<int64_t> ticks_taken;
};

// The station in receive with the converter on the band a live run plugs in, a remote
// station calling in noise.
Reception receive(Host& host, bool real_pins = false, RealClock* real = nullptr) {
  TempDir dir;
  Pc pc(host, PcConfig{dir.path(), kLpt, 959342400, PcConfig{}.font_path});
  SimBand band(7);
  band.set_on(0, true);
  band.radio().send_hell(0, {.level = 0.8}, "CQ DE TORVAK");
  band.radio().set_noise(0, 0.2);
  RealPins pins(band);
  pc.plug_lpt(real_pins ? static_cast<LptDevice*>(&pins) : &band);
  Taken taken;
  pc.set_tick_observer(&taken);
  Program p{pc};
  p.shell.lpt_base = kLpt;
  p.shell.lpt_status_port = kLpt + 1;
  p.settings.detector = Detector::kConverter;
  derive_tick_timing(p);
  compute_cw_timing(p);
  switch_to_receive(p);
  install_tick_timer(p);
  if (real != nullptr) {
    real->pc = &pc;
    real->in_handler = true;
  }
  Reception run;
  int16_t read = 0;
  while (run.samples.size() < kSamples) {
    pc.idle_until(pc.now() + 64);
    for (; read != p.ring.ring_write; read = static_cast<int16_t>((read + 1) & 255)) {
      run.samples.push_back(p.ring.sample_ring[read]);
    }
  }
  run.samples.resize(kSamples);
  remove_tick_timer(p);
  if (real != nullptr) real->in_handler = false;
  run.ticks_taken = taken.at;
  run.ticks_taken.resize(kSamples);
  return run;
}

TEST(ConverterTime, ASimulatedBandIsMeasuredOnVirtualTimeAsTheSimulationMeasuresIt) {
  SimHost sim;
  const Reception reference = receive(sim);
  // The signal shows: the samples are not all alike.
  ASSERT_NE(*std::min_element(reference.samples.begin(), reference.samples.end()),
            *std::max_element(reference.samples.begin(), reference.samples.end()));
  for (const int64_t step : {int64_t{0}, kTimerInputHz / 200}) {
    SCOPED_TRACE(step);
    RealClock real;
    real.in_handler_step = step;
    const Reception measured = receive(real, false, &real);
    EXPECT_EQ(measured.samples, reference.samples);
    EXPECT_EQ(measured.ticks_taken, reference.ticks_taken);
  }
}

TEST(ConverterTime, PinsThatNeedRealTimeAreMeasuredOnTheRealClock) {
  SimHost sim;
  const Reception reference = receive(sim, true);
  RealClock preempted;
  preempted.in_handler_step = kTimerInputHz / 200;
  const Reception late = receive(preempted, true, &preempted);
  // Every measurement sees the lost 5 ms: a time-out or a count from the next period.
  for (size_t i = 0; i < kSamples; ++i) EXPECT_NE(late.samples[i], reference.samples[i]) << i;
}

}  // namespace
}  // namespace torvak::test
