// SPDX-License-Identifier: GPL-3.0-or-later
// Detector sampling: the on/off detector, the pulse-width converter and the F10 choices.
#include "engine/sampling.h"

#include <gtest/gtest.h>

#include "support/engine_rig.h"

namespace torvak::test {
namespace {

// A detector with fixed behaviour: `signal` for the on/off detector; with D7 low the
// converter holds bit 5 high for `pulse_counts` timer counts.
class FixedDetector final : public LptDevice {
 public:
  void data_written(int64_t cycles, uint8_t value) override {
    if ((data_ & 0x80) != 0 && (value & 0x80) == 0) d7_low_at_ = cycles;
    data_ = value;
  }
  uint8_t status(int64_t cycles) override {
    const bool high = (data_ & 0x80) != 0 ? !signal : cycles < d7_low_at_ + pulse_counts;
    return high ? 0x7F : 0x5F;
  }
  bool signal = false;
  int64_t pulse_counts = 0;

 private:
  uint8_t data_ = 0xFF;
  int64_t d7_low_at_ = 0;
};

struct SamplingRig : EngineRig {
  FixedDetector detector;
  SamplingRig() { m.pc.plug_lpt(&detector); }
  // The samples pushed since the ring stood at `from`.
  std::vector<int16_t> samples_since(int16_t from) const {
    std::vector<int16_t> out;
    for (int16_t i = from; i != p.ring.ring_write; i = static_cast<int16_t>((i + 1) & 255)) {
      out.push_back(p.ring.sample_ring[i]);
    }
    return out;
  }
};

TEST(OnOffDetector, FullLevelWhileTheDetectorSeesASignal) {
  for (const bool signal : {true, false}) {
    SamplingRig rig;
    rig.detector.signal = signal;
    rig.start();
    rig.run_ticks(20);
    const std::vector<int16_t> samples = rig.samples_since(0);
    ASSERT_EQ(samples.size(), 20u);
    for (int16_t s : samples) EXPECT_EQ(s, signal ? 4096 : 0);
  }
}

TEST(PulseWidth, SampleIsThePulseLengthInCounts) {
  struct Case {
    int64_t pulse;
    int16_t low;  // the sample lies in [low, high]: the loop's resolution is one pass
    int16_t high;
  };
  const Case cases[] = {
      {0, 1, 10},        // ended before the loop began: one pass
      {200, 192, 208},   // inside the window
      {1000, 366, 373},  // cut off by the time-out just after ad_offset + 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pulse);
    SamplingRig rig;
    rig.p.settings.detector = Detector::kConverter;
    rig.detector.pulse_counts = c.pulse;
    rig.start();
    rig.run_ticks(5);
    const std::vector<int16_t> samples = rig.samples_since(0);
    ASSERT_EQ(samples.size(), 5u);
    for (int16_t s : samples) {
      EXPECT_GE(s, c.low);
      EXPECT_LE(s, c.high);
    }
  }
}

TEST(PulseWidth, D7PulsesLowAndTheLineBitsStay) {
  SamplingRig rig;
  rig.p.settings.detector = Detector::kConverter;
  rig.detector.pulse_counts = 50;
  rig.start();
  rig.run_ticks(1);
  const Mark origin = rig.mark();
  rig.run_ticks(2);
  // Each tick: D7 low with the other bits of RX, then back high.
  const std::vector<TickWrite> expected = {{1, 0x79}, {1, 0xF9}, {2, 0x79}, {2, 0xF9}};
  EXPECT_EQ(rig.data_writes(origin), expected);
}

TEST(PulseWidth, CounterBelowTheWindowEndsTheLoopAfterOnePass) {
  SamplingRig rig;
  rig.p.settings.detector = Detector::kConverter;
  rig.detector.pulse_counts = 1000;
  rig.start();
  rig.run_ticks(1);
  // 250 counts before the next tick: the deadline wraps around below zero.
  rig.m.pc.cli();
  rig.m.pc.idle_until(rig.log.tick_cycles.back() + 2434 - 250);
  rig.m.ports.clear();
  const int16_t sample = sample_pulse_width(rig.p);
  rig.m.pc.sti();
  EXPECT_LT(rig.p.pulse.ad_start_count, 365);
  EXPECT_GT(rig.p.pulse.ad_deadline, rig.p.pulse.ad_start_count);
  int latches = 0;
  for (const PortWrite& w : rig.m.ports.to_port(0x43)) latches += w.value == 0x04;
  EXPECT_EQ(latches, 2);  // the start and one pass
  EXPECT_GE(sample, 0);
  EXPECT_LT(sample, 10);
}

// A tick taken late enough that the deadline comes out as 0 or 1, with a converter that
// never ends its pulse: counter 0 never reads 0, so only its reload ends the measurement.
TEST(PulseWidth, StuckConverterOnALateTickEndsAtTheReload) {
  for (const int deadline : {0, 1}) {
    SCOPED_TRACE(deadline);
    SamplingRig rig;
    rig.p.settings.detector = Detector::kConverter;
    rig.detector.pulse_counts = int64_t{1} << 40;  // bit 5 stays high
    rig.start();
    rig.run_ticks(1);
    const int64_t start_count = rig.p.settings.ad_offset + 255 + deadline;
    rig.m.pc.cli();
    // The start latch comes six cycles on, after D7 has been taken low.
    rig.m.pc.idle_until(rig.log.tick_cycles.back() + 2434 - start_count - 6);
    const int64_t began = rig.m.pc.now();
    const int16_t sample = sample_pulse_width(rig.p);
    const PulseWidth measured = rig.p.pulse;  // before the pending tick measures again
    const int64_t took = rig.m.pc.now() - began;
    rig.m.pc.sti();
    EXPECT_EQ(measured.ad_deadline, deadline);
    EXPECT_LT(took, start_count + 50);                  // ended at the reload
    EXPECT_EQ(sample, rig.p.settings.ad_offset + 255);  // a time-out: full level
  }
}

TEST(RxDuringTx, NoSamplesWhileTransmittingWhenOff) {
  SamplingRig rig;
  rig.start();
  rig.set_text("E");
  rig.p.rx_during_tx = RxDuringTx::kOff;
  rig.switch_mode(TxMode::kHell);
  const int16_t at_start = rig.p.ring.ring_write;
  rig.run_ticks(300);
  EXPECT_EQ(rig.p.ring.ring_write, at_start);
}

TEST(RxDuringTx, OwnKeyingAsSamples) {
  SamplingRig rig;
  rig.start();
  rig.set_text("E");
  rig.p.rx_during_tx = RxDuringTx::kOwnKeying;
  const Mark origin = rig.switch_mode(TxMode::kHell);
  const int16_t from = rig.p.ring.ring_write;
  rig.run_ticks(200);
  const std::vector<int16_t> samples = rig.samples_since(from);
  const std::vector<uint8_t> line = rig.line_per_tick(origin, 200);
  ASSERT_EQ(samples.size(), line.size());
  int keyed = 0;
  for (size_t k = 0; k < line.size(); ++k) {
    EXPECT_EQ(samples[k], line[k] == lpt_carrier_byte ? 4096 : 0) << k;
    keyed += samples[k] == 4096;
  }
  EXPECT_EQ(keyed, 60);
}

TEST(RxDuringTx, DetectorAsInReceiveWithD7OverTheLineState) {
  SamplingRig rig;
  rig.p.settings.detector = Detector::kConverter;
  rig.detector.pulse_counts = 150;
  rig.start();
  rig.set_text("E");
  rig.p.rx_during_tx = RxDuringTx::kDetector;
  const Mark origin = rig.switch_mode(TxMode::kHell);
  const int16_t from = rig.p.ring.ring_write;
  rig.run_ticks(40);
  // Tick 33 starts the first dot of "E" (its digit "3" after the idle column and a "0").
  std::vector<uint8_t> tick1, tick33;
  for (const TickWrite& w : rig.data_writes(origin)) {
    if (w.tick == 1) tick1.push_back(w.value);
    if (w.tick == 33) tick33.push_back(w.value);
  }
  EXPECT_EQ(tick1, (std::vector<uint8_t>{0xF5, 0x75, 0xF5}));
  EXPECT_EQ(tick33, (std::vector<uint8_t>{0xF6, 0x76, 0xF6}));
  for (int16_t s : rig.samples_since(from)) {
    EXPECT_GE(s, 142);
    EXPECT_LE(s, 158);
  }
}

}  // namespace
}  // namespace torvak::test
