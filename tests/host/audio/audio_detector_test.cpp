// SPDX-License-Identifier: GPL-3.0-or-later
// The audio detector on generated signals, read as the station reads it: keying edges
// at every rate, a neighbour 200 Hz away, noise, a fading signal, and a remote keying
// at the wrong speed (the slant meter, and its reading applied).
#include "host/audio/audio_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio_fixtures.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

constexpr uint8_t kReceive = 0xF9;
constexpr uint8_t kConvert = 0x79;  // receive with D7 low

std::string long_text() {
  std::string text;
  while (text.size() < 150) text += "CQ CQ DE PA0XYZ PSE K 73 ";
  return text;
}

class AudioDetectorTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
  TempDir dir_;
};

// A tone keyed on for 60 ms, off for 40 ms and so on, then Feld-Hell half-dots: the
// strength is at half exactly at every edge, whatever rate the file has.
TEST_F(AudioDetectorTest, StrengthCrossesHalfAtEveryEdgeAtAnyRate) {
  std::vector<ToneChange> edges;
  for (int k = 0; k < 10; ++k) {
    edges.push_back({cycles_of(0.5 + 0.1 * k), true});
    edges.push_back({cycles_of(0.56 + 0.1 * k), false});
  }
  const std::vector<ToneChange> hell = edges_of(hell_half_dots("HE"), 1.6, kStationHalfDotSeconds);
  edges.insert(edges.end(), hell.begin(), hell.end());

  for (const int rate : {8000, 11025, 44100, 48000}) {
    SCOPED_TRACE(rate);
    write_sound(file("edges.wav"), keyed_tone(edges, rate, 2.5), rate);
    DetectorReader reader(file("edges.wav"));
    // Steady strengths: the level (the converter's full scale), nothing in digital
    // silence.
    EXPECT_LT(reader.strength(0.3), 0.01f);
    EXPECT_GT(reader.strength(0.53), 0.98 * kLevelStrength);
    EXPECT_LT(reader.strength(0.58), 0.02f);

    // Every pulse from 0.7 s on, the gain settled: its middle is where it was sent,
    // within the timeline's resolution (a 107 us slot holding the nearest 125 us
    // sample, and the gain's rise within a pulse after a pause), and on average
    // closer still. Its width may grow a little: the gain takes
    // the longest runs' level as full, and a short run, smoothed, peaks below it.
    constexpr int64_t kStep = 16;
    std::vector<int64_t> crossings;
    bool above = false;
    for (int64_t t = cycles_of(0.7); t < cycles_of(2.4); t += kStep) {
      const bool now = reader.strength(static_cast<double>(t) / kTimerInputHz) >= 0.5f;
      if (now != above) crossings.push_back(t);
      above = now;
    }
    std::vector<int64_t> expected;
    for (const ToneChange& e : edges) {
      if (e.cycles >= cycles_of(0.7)) expected.push_back(e.cycles);
    }
    ASSERT_EQ(crossings.size(), expected.size());
    double error_sum = 0;
    for (size_t i = 0; i + 1 < expected.size(); i += 2) {
      SCOPED_TRACE(i);
      const auto middle = [](int64_t a, int64_t b) { return static_cast<double>(a + b) / 2; };
      const double error =
          middle(crossings[i], crossings[i + 1]) - middle(expected[i], expected[i + 1]);
      EXPECT_LE(std::abs(error), kTimerInputHz * 200e-6);
      error_sum += error;
      EXPECT_NEAR(static_cast<double>(crossings[i + 1] - crossings[i]),
                  static_cast<double>(expected[i + 1] - expected[i]), kTimerInputHz * 500e-6);
    }
    EXPECT_LE(std::abs(error_sum / static_cast<double>(expected.size() / 2)),
              kTimerInputHz * 40e-6);
  }
}

// FSK Hell at both of fldigi's shifts: silence reads nothing, the unkeyed tone alone
// nothing however strong (the converter's zero), the keyed tone its level (what each
// tone's filter hears of the other taken out), and the keying crosses half where the
// tone changes.
TEST_F(AudioDetectorTest, TwoTonesAreComparedAtEitherShift) {
  for (const double shift : {122.5, 55.0}) {
    SCOPED_TRACE(shift);
    std::vector<ToneChange> changes = {
        {cycles_of(0.5), false, true}, {cycles_of(1.0), true, true}, {cycles_of(1.2), false, true}};
    const std::vector<ToneChange> hell =
        edges_of(hell_half_dots("HE"), 1.6, kStationHalfDotSeconds);
    changes.insert(changes.end(), hell.begin(), hell.end());
    changes.push_back({cycles_of(2.4), false, false});
    write_sound(file("fsk.wav"), keyed_tone(changes, 8000, 2.8, 1000, 0.5, 4, shift), 8000);
    DetectorSettings settings;
    settings.shift_hz = shift;
    DetectorReader reader(file("fsk.wav"), settings);
    constexpr float kConverterZero = 10.0f / 300;  // 100 + 300 x strength = 110 counts
    EXPECT_LT(reader.strength(0.3), 0.01f);
    EXPECT_LT(reader.strength(0.9), kConverterZero);
    EXPECT_GT(reader.strength(1.1), 0.95 * kLevelStrength);
    EXPECT_LT(reader.strength(1.4), kConverterZero);

    std::vector<int64_t> crossings;
    bool above = false;
    for (int64_t t = cycles_of(1.55); t < cycles_of(2.35); t += 16) {
      const bool now = reader.strength(static_cast<double>(t) / kTimerInputHz) >= 0.5f;
      if (now != above) crossings.push_back(t);
      above = now;
    }
    ASSERT_EQ(crossings.size(), hell.size());
    for (size_t i = 0; i < hell.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(static_cast<double>(crossings[i]), static_cast<double>(hell[i].cycles),
                  kTimerInputHz * 300e-6);
    }
    EXPECT_LT(reader.strength(2.7), 0.01f);
  }
}

// Tuned to another tone while running (the waterfall's click), FSK's detector moves both
// of its tones: a signal 200 Hz up reads as at its own tone.
TEST_F(AudioDetectorTest, ANewToneMovesBothTones) {
  const std::vector<ToneChange> changes = {
      {cycles_of(0.2), false, true}, {cycles_of(1.0), true, true}, {cycles_of(1.5), false, true}};
  write_sound(file("fsk.wav"), keyed_tone(changes, 8000, 2.0, 1200, 0.5, 4, 122.5), 8000);
  DetectorSettings settings;
  settings.shift_hz = 122.5;
  DetectorReader reader(file("fsk.wav"), settings);
  reader.detector().set_tone_hz(1200);
  EXPECT_LT(reader.strength(0.8), 0.02f);
  EXPECT_GT(reader.strength(1.2), 0.98 * kLevelStrength);
  EXPECT_LT(reader.strength(1.8), 0.02f);
}

// Both detectors show the audio as they show the simulated radio's strength.
TEST_F(AudioDetectorTest, PinsShowTheStrengthAsBothDetectors) {
  write_sound(file("tone.wav"), keyed_tone({{cycles_of(1.0), true}}, 8000, 2.0), 8000);
  DetectorReader reader(file("tone.wav"));
  AudioDetector& detector = reader.detector();
  const int64_t start = AudioDetector::kFileStartCycles;
  for (const auto& [at_s, keyed] : {std::pair{0.5, false}, std::pair{1.5, true}}) {
    SCOPED_TRACE(at_s);
    const int64_t t = start + cycles_of(at_s);
    reader.strength(at_s);
    EXPECT_EQ((detector.status(t) & 0x20) == 0, keyed);
    EXPECT_EQ(detector.status(t) & ~0x20, 0x7F & ~0x20);
    // The converter's pulse: 100 counts for nothing, 365 (255 at the default ad_offset)
    // for a tone at its level.
    const float strength = detector.strength(t);
    if (keyed) {
      EXPECT_GT(strength, 0.98 * kLevelStrength);
    } else {
      EXPECT_LT(strength, 0.01f);
    }
    const int64_t pulse = 100 + std::llround(300 * static_cast<double>(strength));
    detector.data_written(t, kConvert);
    EXPECT_NE(detector.status(t + pulse - 1) & 0x20, 0);
    EXPECT_EQ(detector.status(t + pulse) & 0x20, 0);
    detector.data_written(t + 1000, kReceive);
  }
}

// A neighbour keying its own text 200 Hz away, as strong or 6 dB stronger: the station
// reads the wanted text only, and once the wanted one stops it reads nothing.
TEST_F(AudioDetectorTest, NeighbourTwoHundredHertzAwayIsRejected) {
  const std::vector<bool> wanted = hell_half_dots("CQ CQ DE PA0XYZ");
  const std::vector<bool> other = hell_half_dots("TEST TEST ABCDEF");
  const double start = 1.0;
  const std::vector<ToneChange> wanted_edges = edges_of(wanted, start, kStationHalfDotSeconds);
  const double wanted_end = start + static_cast<double>(wanted.size()) * kStationHalfDotSeconds;
  for (const auto& [offset_hz, level] : {std::pair{200.0, 0.3}, {-200.0, 0.3}, {200.0, 0.6}}) {
    SCOPED_TRACE(testing::Message() << offset_hz << " Hz at " << level);
    std::vector<float> sound = keyed_tone(wanted_edges, 8000, wanted_end + 8.0, 1000, 0.3);
    // The neighbour keeps sending for 8 s after the wanted station has stopped.
    std::vector<ToneChange> other_edges = edges_of(other, 0.3, kStationHalfDotSeconds * 1.01);
    const std::vector<ToneChange> more = edges_of(other, wanted_end, kStationHalfDotSeconds * 1.01);
    other_edges.insert(other_edges.end(), more.begin(), more.end());
    mix_into(sound, keyed_tone(other_edges, 8000, wanted_end + 8.0, 1000 + offset_hz, level));
    write_sound(file("neighbour.wav"), sound, 8000);

    DetectorReader reader(file("neighbour.wav"));
    const std::vector<bool> heard =
        reader.on_off(start, static_cast<double>(wanted.size()) * kStationHalfDotSeconds);
    EXPECT_GE(agreement(heard, on_ticks(wanted), 0), 0.99);
    // Alone, the neighbour is not taken for a signal (a stray tick at most), however
    // long the gain falls.
    const std::vector<bool> alone = reader.on_off(wanted_end + 0.5, 7.0);
    EXPECT_LE(std::count(alone.begin(), alone.end(), true), 2);
    EXPECT_LT(reader.strength(wanted_end + 7.8), 0.35f);
  }
}

// Noise over the whole band at a quarter of the signal's level (about 13 dB below it
// in the detector's band): the text still comes through almost tick for tick.
TEST_F(AudioDetectorTest, SignalInNoiseIsReadTickByTick) {
  const std::vector<bool> text = hell_half_dots("CQ CQ DE PA0XYZ PSE K");
  const double start = 1.0;
  const double seconds = static_cast<double>(text.size()) * kStationHalfDotSeconds;
  std::vector<float> sound = keyed_tone(edges_of(text, start, kStationHalfDotSeconds), 8000,
                                        start + seconds + 1, 1000, 0.4);
  add_noise(sound, 0.1);
  write_sound(file("noise.wav"), sound, 8000);
  DetectorReader reader(file("noise.wav"));
  EXPECT_GE(agreement(reader.on_off(start, seconds), on_ticks(text), 0), 0.97);
}

// A signal fading 40 dB over 15 s and coming back: the slow gain follows, and every
// 3 s of the text reads as sent.
TEST_F(AudioDetectorTest, GainFollowsASignalFadingFortyDecibels) {
  const std::vector<bool> text = hell_half_dots(long_text().substr(0, 80));
  const double start = 0.5;
  const double seconds = static_cast<double>(text.size()) * kStationHalfDotSeconds;
  std::vector<float> sound = keyed_tone(edges_of(text, start, kStationHalfDotSeconds), 8000,
                                        start + seconds + 1, 1000, 1.0);
  const double fade_s = 15.0;
  for (size_t i = 0; i < sound.size(); ++i) {
    const double t = static_cast<double>(i) / 8000;
    const double phase = std::min(t / fade_s, 2.0);  // down, then up again
    const double db = -40.0 * (phase <= 1.0 ? phase : 2.0 - phase);
    sound[i] *= static_cast<float>(0.5 * std::pow(10.0, db / 20.0));
  }
  write_sound(file("fading.wav"), sound, 8000);
  DetectorReader reader(file("fading.wav"));
  const std::vector<bool> expected = on_ticks(text);
  const double tick_s = static_cast<double>(kTickCycles) / kTimerInputHz;
  for (double from = 1.5; from + 3.0 < seconds; from += 3.0) {
    SCOPED_TRACE(from);
    // Windows start on the text's tick grid, so each reading falls mid-way between edges.
    const auto first = static_cast<int>(std::lround(from / tick_s));
    const std::vector<bool> heard = reader.on_off(start + first * tick_s, 3.0);
    ASSERT_LE(static_cast<size_t>(first) + heard.size(), expected.size());
    EXPECT_GE(agreement(heard, expected, first), 0.995);
  }
}

// Captured sound, block by block as a device delivers it, each block a little early or
// late: it is shown a fixed latency after it was captured, its keying to the sample;
// and when the device's clock runs slow against ours, the latency is brought back.
TEST_F(AudioDetectorTest, CaptureIsShownAFixedLatencyAfterItWasCaptured) {
  const std::vector<ToneChange> edges = {{cycles_of(0.5), true}, {cycles_of(0.7), false},
                                         {cycles_of(0.8), true}, {cycles_of(0.85), false},
                                         {cycles_of(9.0), true}, {cycles_of(9.2), false}};
  const std::vector<float> sound = keyed_tone(edges, 8000, 10.0);
  // The capture's buffers and jitter, and the detector's own delay, as a capture device
  // sets it.
  const int64_t slack = cycles_of(0.056);
  const int64_t latency =
      slack + ToneDetector::delay_samples_at(8000, kFeldHalfDotsPerSecond) * kTimerInputHz / 8000;
  for (const double device_ppm : {0.0, -5000.0}) {
    SCOPED_TRACE(device_ppm);
    std::unique_ptr<AudioDetector> detector = AudioDetector::for_capture(8000, latency, {});
    const int64_t start = cycles_of(3.0);  // when the device captured its first sample
    constexpr size_t kBlock = 128;
    std::vector<std::pair<int64_t, bool>> crossings;  // on our clock
    bool above = false;
    int64_t read = start;
    for (size_t at = 0; at + kBlock <= sound.size(); at += kBlock) {
      // The device's samples come at its own rate; the callback runs up to 3 ms late.
      const double captured_s = static_cast<double>(at + kBlock) / (8000 * (1 + device_ppm * 1e-6));
      const auto late = static_cast<int64_t>(at / kBlock % 3);  // 0, 1.5 or 3 ms
      const int64_t arrival = start + cycles_of(captured_s) + cycles_of(0.003) * late / 2;
      detector->capture(std::span(sound).subspan(at, kBlock), arrival);
      for (; read < arrival; read += 16) {  // the tick handler, reading as time passes
        const bool now = detector->strength(read) >= 0.5f;
        if (now != above) crossings.emplace_back(read, now);
        above = now;
      }
    }
    ASSERT_EQ(crossings.size(), edges.size());
    // The stream keeps to its sample count, from where the first block put it (up to
    // 3 ms late): each edge a latency after start + its place in the sound ...
    const auto by_count = [&](size_t i) {
      return static_cast<double>(start + latency + edges[i].cycles);
    };
    const auto lasted = [&](size_t i) {
      return static_cast<double>(crossings[i + 1].first - crossings[i].first);
    };
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(static_cast<double>(crossings[i].first), by_count(i), 0.0035 * kTimerInputHz)
          << i;
    }
    EXPECT_NEAR(lasted(0), by_count(1) - by_count(0), 0.0003 * kTimerInputHz);
    EXPECT_NEAR(lasted(4), by_count(5) - by_count(4), 0.0003 * kTimerInputHz);
    // ... until the device's clock has drifted from ours by half the slack: 9 s in, a
    // device 0.5 % slow is 45 ms behind its count, and has been brought back.
    const double captured = static_cast<double>(edges[4].cycles) / (1 + device_ppm * 1e-6);
    EXPECT_NEAR(static_cast<double>(crossings[4].first),
                static_cast<double>(start + latency) + captured,
                static_cast<double>(slack) / 2 + 0.0035 * kTimerInputHz);
  }
}

// A remote keying 300 ppm fast or 150 ppm slow against the station's own half-dot:
// the slant meter reads it, and with its reading applied the reception stands upright
// (the text keeps its place on the station's tick grid), where uncorrected it drifts.
class SpeedErrorTest : public AudioDetectorTest, public ::testing::WithParamInterface<double> {};

TEST_P(SpeedErrorTest, MeterReadsItAndAutoStandsTheTextUpright) {
  const double ppm = GetParam();
  const std::vector<bool> text = hell_half_dots(long_text());
  const double start = 0.5;
  const double half_dot = kStationHalfDotSeconds / (1.0 + ppm * 1e-6);
  const double seconds = static_cast<double>(text.size()) * half_dot;
  ASSERT_GT(seconds, 55.0);
  write_sound(file("slant.wav"),
              keyed_tone(edges_of(text, start, half_dot), 8000, start + seconds + 1), 8000);

  SimMachine station;
  // The station's tick: counter 0 at divisor 2434, as a station run sets it.
  station.pc.outb(0x43, 0x34);
  station.pc.outb(0x40, 0x82);
  station.pc.outb(0x40, 0x09);
  ASSERT_EQ(station.pc.counter0_divisor(), static_cast<uint32_t>(kTickCycles));

  const std::vector<bool> upright = on_ticks(text);
  const double tick_s = static_cast<double>(kTickCycles) / kTimerInputHz;
  // How far the text moves on the tick grid from 10 s to 50 s in (a whole number of
  // ticks: +-1 from rounding).
  const auto drift = [&](DetectorReader& reader) {
    const int early_at = static_cast<int>(std::lround(10 / tick_s));
    const int late_at = static_cast<int>(std::lround(50 / tick_s));
    const int early = best_shift(reader.on_off(start + 10, 5), upright, early_at, 60);
    const int late = best_shift(reader.on_off(start + 50, 5), upright, late_at, 60);
    return (late - late_at) - (early - early_at);
  };

  DetectorReader plain(file("slant.wav"));
  plain.watch_ticks(station.pc);
  plain.on_off(0, 1);  // a status read: the meter learns the tick
  const int plain_drift = drift(plain);
  // 40 s at the wrong speed moves the text by ppm x 40 s.
  EXPECT_NEAR(plain_drift, ppm * 1e-6 * 40 / tick_s, 1.5);
  const std::optional<double> reading = plain.detector().slant_ppm();
  ASSERT_TRUE(reading.has_value());
  EXPECT_NEAR(*reading, ppm, 1.0);

  DetectorReader corrected(file("slant.wav"), DetectorSettings{1000, 0, true});
  corrected.watch_ticks(station.pc);
  corrected.on_off(0, 1);
  EXPECT_LE(std::abs(drift(corrected)), 1);
  EXPECT_NEAR(corrected.detector().applied_ppm(), ppm, 1.0);

  DetectorReader fixed(file("slant.wav"), DetectorSettings{1000, ppm, false});
  EXPECT_LE(std::abs(drift(fixed)), 1);
}

INSTANTIATE_TEST_SUITE_P(Ppm, SpeedErrorTest, ::testing::Values(300.0, -150.0));

}  // namespace
}  // namespace torvak::test
