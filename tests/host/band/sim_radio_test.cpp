// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated radio's pins, its strength sum, and a remote that keys as this station.
#include "host/band/sim_radio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/common/hell_rates.h"
#include "support/engine_rig.h"

namespace torvak::test {
namespace {

constexpr uint8_t kBit5 = 0x20;
constexpr uint8_t kReceive = 0xF9;
constexpr uint8_t kConvert = 0x79;  // receive with D7 low

bool bit5(SimRadio& radio, int64_t cycles) { return (radio.status(cycles) & kBit5) != 0; }

TEST(SimRadio, OnOffDetectorThresholdIsHalfStrength) {
  const std::pair<double, bool> cases[] = {{0.0, true}, {0.49, true}, {0.5, false}, {1.0, false}};
  for (const auto& [level, high] : cases) {
    SCOPED_TRACE(level);
    SimRadio radio;
    radio.data_written(0, kReceive);
    radio.set_level(100, level);
    EXPECT_TRUE(bit5(radio, 99));
    EXPECT_EQ(bit5(radio, 100), high);
    // The other bits read as an idle port.
    EXPECT_EQ(radio.status(100) & ~kBit5, 0x7F & ~kBit5);
  }
}

TEST(SimRadio, ConverterPulseGrowsWithTheStrengthAtItsStart) {
  const std::pair<double, int64_t> cases[] = {{0.0, 100},       {0.25, 175}, {0.5, 250},
                                              {1.0 / 3.0, 200}, {1.0, 400},  {2.0, 400}};
  for (const auto& [level, counts] : cases) {
    SCOPED_TRACE(level);
    SimRadio radio;
    radio.set_level(0, level);
    radio.data_written(0, kReceive);
    const int64_t t = 5000;
    radio.data_written(t, kConvert);
    radio.set_level(t + 1, 1.0 - std::min(level, 1.0));  // later changes do not matter
    EXPECT_TRUE(bit5(radio, t));
    EXPECT_TRUE(bit5(radio, t + counts - 1));
    EXPECT_FALSE(bit5(radio, t + counts));
    EXPECT_FALSE(bit5(radio, t + counts + 1000));
    // D7 back high: the on/off detector again.
    radio.data_written(t + 2000, kReceive);
    EXPECT_EQ(bit5(radio, t + 2000), radio.strength(t + 2000) < 0.5);
  }
}

TEST(SimRadio, D7HeldLowStartsNoNewConversion) {
  SimRadio radio;
  radio.data_written(0, kReceive);
  radio.data_written(1000, kConvert);
  radio.data_written(1050, kConvert);  // same level written again
  EXPECT_TRUE(bit5(radio, 1099));
  EXPECT_FALSE(bit5(radio, 1100));
}

TEST(SimRadio, OwnCarrierIsHeardOnlyWhileKeyed) {
  SimRadio radio;
  radio.set_own(0, 0.7);
  radio.set_level(0, 0.2);
  const std::pair<uint8_t, double> cases[] = {
      {0xF9, 0.2}, {0xF5, 0.2}, {0xF6, 0.9}, {0x76, 0.9}, {0x75, 0.2}};
  int64_t t = 10;
  for (const auto& [data, strength] : cases) {
    SCOPED_TRACE(static_cast<int>(data));
    radio.data_written(t, data);
    EXPECT_NEAR(radio.strength(t), strength, 1e-12);
    t += 10;
  }
  radio.set_level(t, 0.8);
  radio.data_written(t, 0xF6);
  EXPECT_EQ(radio.strength(t), 1.0);  // the sum is held to 0..1
}

TEST(SimRadio, NoiseRepeatsForASeedAndStaysInItsBand) {
  SimRadio a(7), b(7), c(8);
  for (SimRadio* r : {&a, &b, &c}) {
    r->set_level(0, 0.5);
    r->set_noise(0, 0.2);
  }
  int differs = 0;
  double sum = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const int64_t t = 97 * static_cast<int64_t>(i);
    const double s = a.strength(t);
    EXPECT_EQ(s, b.strength(t));
    EXPECT_GE(s, 0.3);
    EXPECT_LE(s, 0.7);
    differs += s != c.strength(t);
    sum += s;
  }
  EXPECT_GT(differs, n / 2);
  EXPECT_NEAR(sum / n, 0.5, 0.02);
}

// The station's own Hell transmitter sends `text`; the keying of each half-dot after its
// first idle column, read off the printer port.
std::vector<bool> own_half_dots(const char* text, size_t count) {
  EngineRig rig;
  rig.start();
  rig.set_text(text);
  const Mark origin = rig.switch_mode(TxMode::kHell);
  const int64_t ticks = 28 + 2 * static_cast<int64_t>(count);
  rig.run_ticks(ticks);
  const std::vector<uint8_t> line = rig.line_per_tick(origin, ticks);
  std::vector<bool> out;
  for (size_t j = 0; j < count; ++j) out.push_back(line[28 + 2 * j] == lpt_carrier_byte);
  return out;
}

std::vector<bool> remote_half_dots(const char* text, size_t count) {
  SimRadio radio;
  radio.data_written(0, kReceive);
  const int64_t start = 1000;
  radio.send_hell(start, {.level = 1.0}, text);
  const double half_dot_cycles = 8.163e-3 / 2 * static_cast<double>(kTimerInputHz);
  std::vector<bool> out;
  for (size_t j = 0; j < count; ++j) {
    const auto mid =
        static_cast<int64_t>(std::llround((static_cast<double>(j) + 0.5) * half_dot_cycles));
    out.push_back(radio.strength(start + mid) >= 0.5);
  }
  return out;
}

TEST(SimRadio, RemoteKeysAsThisStationsTransmitter) {
  const size_t half_dots = 2 * 49 * 3;  // three characters with their gaps
  const std::vector<bool> own = own_half_dots("CQ5", half_dots + 14);
  EXPECT_EQ(remote_half_dots("CQ5", half_dots + 14), own);
  EXPECT_EQ(remote_half_dots("cq5", half_dots + 14), own);  // letters as the editor sends them
  // After the text the remote is silent.
  for (size_t j = half_dots; j < own.size(); ++j) EXPECT_FALSE(own[j]);
}

// The times the strength crosses 0.5 between `from` and `to`, found to the cycle.
std::vector<int64_t> crossings(const SimRadio& radio, int64_t from, int64_t to) {
  std::vector<int64_t> out;
  bool keyed = radio.strength(from) >= 0.5;
  for (int64_t t = from; t < to; t += 256) {
    if ((radio.strength(t + 256) >= 0.5) == keyed) continue;
    int64_t low = t, high = t + 256;  // keyed as before at low, changed at high
    while (high - low > 1) {
      const int64_t mid = (low + high) / 2;
      ((radio.strength(mid) >= 0.5) == keyed ? low : high) = mid;
    }
    out.push_back(high);
    keyed = !keyed;
  }
  return out;
}

TEST(SimRadio, ARemotesClockErrorStretchesItsKeying) {
  const char* text = "THE QUICK BROWN FOX";
  const int64_t start = 5000;
  SimRadio exact;
  const int64_t exact_end = exact.send_hell(start, {.level = 1.0}, text);
  const std::vector<int64_t> exact_edges = crossings(exact, start, exact_end + 10000);
  ASSERT_GT(exact_edges.size(), 200u);
  const double half_dots = static_cast<double>(2 * 49 * 19);
  EXPECT_NEAR(static_cast<double>(exact_end - start), half_dots * kAirHalfDotCycles, 1.0);
  for (const int32_t ppm : {-200, -35, 60, 200}) {
    SCOPED_TRACE(ppm);
    SimRadio radio;
    const int64_t end = radio.send_hell(start, {.level = 1.0, .speed_error_ppm = ppm}, text);
    const double scale = 1.0 / (1.0 + ppm * 1e-6);
    EXPECT_NEAR(static_cast<double>(end - start), half_dots * kAirHalfDotCycles * scale, 1.0);
    // Every edge comes as much earlier or later as its time from the start says.
    const std::vector<int64_t> edges = crossings(radio, start, end + 10000);
    ASSERT_EQ(edges.size(), exact_edges.size());
    for (size_t k = 0; k < edges.size(); ++k) {
      ASSERT_NEAR(static_cast<double>(edges[k] - start),
                  static_cast<double>(exact_edges[k] - start) * scale, 1.0)
          << "edge " << k;
    }
  }
}

TEST(SimRadio, FadingTakesTheLevelDownAndBackOverItsPeriod) {
  // Long enough that the level barely moves between two keyed half-dots.
  const int64_t period = 20 * kTimerInputHz;
  const std::string text(200, '#');
  SimRadio plain, fading;
  plain.send_hell(0, {.level = 0.9}, text);
  fading.send_hell(0, {.level = 0.9, .fade_depth = 0.4, .fade_period_cycles = period}, text);
  const std::pair<double, double> cases[] = {{0.0, 1.0},  {0.25, 0.8}, {0.5, 0.6},
                                             {0.75, 0.8}, {1.0, 1.0},  {2.5, 0.6}};
  for (const auto& [turns, gain] : cases) {
    SCOPED_TRACE(turns);
    auto t = static_cast<int64_t>(turns * static_cast<double>(period));
    while (plain.strength(t) == 0.0) ++t;  // the next keyed half-dot
    EXPECT_NEAR(fading.strength(t) / plain.strength(t), gain, 0.01);
  }
}

TEST(SimRadio, StationHearsTheRemoteThroughBothDetectors) {
  for (const Detector detector : {Detector::kOnOff, Detector::kConverter}) {
    SCOPED_TRACE(static_cast<int>(detector));
    for (const double level : {0.0, 1.0}) {
      EngineRig rig;
      SimRadio radio;
      rig.m.pc.plug_lpt(&radio);
      radio.set_level(0, level);
      rig.p.settings.detector = detector;
      rig.start();
      rig.run_ticks(4);
      for (int k = 0; k < 4; ++k) {
        const int16_t s = rig.p.ring.sample_ring[k];
        if (detector == Detector::kOnOff) {
          EXPECT_EQ(s, level > 0.5 ? 4096 : 0);
        } else if (level > 0.5) {
          EXPECT_GE(s, 366);  // full strength outlasts the converter's window
        } else {
          EXPECT_NEAR(s, 100, 8);
        }
      }
    }
  }
}

}  // namespace
}  // namespace torvak::test
