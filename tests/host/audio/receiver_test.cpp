// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver on a band: a Hell text in white noise and in CCIR fading, at fixed
// seeds, as the pulse-width converter shows it (its picture against the keying sent);
// the automatic tuning finding a signal off the tone, following a drift, and holding its
// signal beside a stronger neighbour; every Hell mode through noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "audio_fixtures.h"
#include "host/audio/audio_detector.h"
#include "host/audio/hell_mode.h"
#include "host/audio/tone_detector.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

constexpr int kRate = 8000;
constexpr double kStart = 1.0;  // the transmission starts after a second of the band alone

std::string text_of(size_t characters) {
  std::string text;
  while (text.size() < characters) text += "CQ CQ DE PA0XYZ THE QUICK BROWN FOX 0123456789 ";
  return text.substr(0, characters);
}

// The keying sent as the converter would show it at its best: 255 for a keyed half-dot,
// 0 for an unkeyed one, twice a half-dot.
std::vector<uint8_t> keying_picture(const std::vector<bool>& half_dots) {
  std::vector<uint8_t> picture;
  for (const bool keyed : half_dots) picture.insert(picture.end(), 2, keyed ? 255 : 0);
  return picture;
}

struct Band {
  std::vector<bool> half_dots;
  double half_dot_s;
  std::vector<float> sound;
  double end_s;
};

// `text` keyed at `mode`'s speed on `tone_hz` (FSK: its two tones), `rate` samples a
// second, then a second of the band alone.
Band hell_band(const std::string& text, const HellMode& mode, double tone_hz, int rate = kRate) {
  Band band;
  band.half_dots = hell_half_dots(text);
  band.half_dot_s = 1.0 / mode.half_dots_per_second;
  std::vector<ToneChange> edges = edges_of(band.half_dots, kStart, band.half_dot_s);
  band.end_s = kStart + static_cast<double>(band.half_dots.size()) * band.half_dot_s;
  if (mode.shift_hz > 0) {  // the transmitter on the air throughout
    edges.insert(edges.begin(), ToneChange{cycles_of(kStart - 0.01), false, true});
    edges.push_back({cycles_of(band.end_s), false, false});
  }
  band.sound = keyed_tone(edges, rate, band.end_s + 1.0, tone_hz, 0.3,
                          4.0 * kFeldHalfDotsPerSecond / mode.half_dots_per_second, mode.shift_hz);
  return band;
}

double received_similarity(const TempDir& dir, const Band& band, const DetectorSettings& settings,
                           int rate = kRate) {
  const auto path = dir.path() / "band.wav";
  write_sound(path, band.sound, rate);
  DetectorReader reader(path, settings);
  const std::vector<uint8_t> reference = keying_picture(band.half_dots);
  return picture_similarity(converter_picture(reader, kStart, band.half_dot_s, reference.size()),
                            reference);
}

struct Channel {
  const char* name;
  double delay_ms;  // 0: white noise alone
  double spread_hz;
  double snr_db;
  double similarity;  // at least
};

class ReceiverInNoise : public testing::TestWithParam<Channel> {};

// The picture keeps the keying sent where a receiver whose gain follows its envelope's
// peak keeps about half of it: -14 dB in white noise, -12 dB in CCIR fading (the
// detector before this one read 0.49, 0.55 and 0.54 there).
TEST_P(ReceiverInNoise, PictureKeepsTheKeying) {
  const Channel& channel = GetParam();
  TempDir dir;
  Band band = hell_band(text_of(50), feld_hell_mode(), 1000);
  if (channel.delay_ms > 0) {
    band.sound = watterson(band.sound, kRate, 1000, channel.delay_ms, channel.spread_hz, 7);
  }
  add_noise(band.sound, noise_rms_for(band.sound, kRate, kStart, band.end_s, channel.snr_db), 3);
  const double similarity = received_similarity(dir, band, DetectorSettings{});
  RecordProperty("similarity", std::to_string(similarity));
  EXPECT_GE(similarity, channel.similarity);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReceiverInNoise,
                         testing::Values(Channel{"clean", 0, 0, 60, 0.92},
                                         Channel{"white_noise_minus8", 0, 0, -8, 0.85},
                                         Channel{"white_noise_minus14", 0, 0, -14, 0.59},
                                         Channel{"moderate_minus12", 1, 0.5, -12, 0.61},
                                         Channel{"poor_minus12", 2, 1, -12, 0.6}),
                         [](const testing::TestParamInfo<Channel>& test) {
                           return std::string(test.param.name);
                         });

// A signal off the set tone, or drifting: the detector finds it within a second and a
// half, follows it within a few hertz, and draws it as well as on the tone (the tuning
// looks ahead, so the first half-dots are heard on the signal's own tone).
struct Offset {
  const char* name;
  double offset_hz;
  double drift_hz_per_s;
};

class TuningOffTheTone : public testing::TestWithParam<Offset> {};

// A text at -10 dB, `offset_hz` off the set tone and drifting by `drift_hz_per_s`.
Band off_the_tone(double offset_hz, double drift_hz_per_s) {
  Band band = hell_band(text_of(60), feld_hell_mode(), 1000);
  band.sound = frequency_shifted(band.sound, kRate, 1000, offset_hz, drift_hz_per_s);
  add_noise(band.sound, noise_rms_for(band.sound, kRate, kStart, band.end_s, -10), 5);
  return band;
}

TEST_P(TuningOffTheTone, FindsTheSignalAndFollowsIt) {
  const Offset& off = GetParam();
  TempDir dir;
  const Band band = off_the_tone(off.offset_hz, off.drift_hz_per_s);
  write_sound(dir.path() / "band.wav", band.sound, kRate);
  DetectorReader reader(dir.path() / "band.wav");
  // The tone followed is the newest audio's: the reading's time, the read-ahead and
  // the detector's delay on.
  const double ahead_s =
      0.4 + ToneDetector::delay_samples_at(kRate, kFeldHalfDotsPerSecond) / double{kRate};
  for (double t = kStart + 1.5 - ahead_s; t + ahead_s < band.end_s; t += 0.25) {
    reader.strength(t);
    const double heard_s = t + ahead_s;
    SCOPED_TRACE(heard_s);
    EXPECT_NEAR(reader.detector().followed_tone_hz(),
                1000 + off.offset_hz + off.drift_hz_per_s * heard_s, 4);
  }

  const double on_tone = received_similarity(dir, off_the_tone(0, 0), DetectorSettings{});
  EXPECT_GE(received_similarity(dir, band, DetectorSettings{}), on_tone - 0.03);
  // Without the tuning the detector stays on its tone, and the signal is lost.
  DetectorSettings fixed;
  fixed.afc = false;
  EXPECT_LT(received_similarity(dir, band, fixed), on_tone - 0.2);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TuningOffTheTone,
                         testing::Values(Offset{"up_150_hz", 150, 0},
                                         Offset{"down_150_hz", -150, 0}, Offset{"up_80_hz", 80, 0},
                                         Offset{"up_100_hz_drifting_down_1_hz_a_s", 100, -1},
                                         Offset{"down_90_hz_drifting_up_1_hz_a_s", -90, 1}),
                         [](const testing::TestParamInfo<Offset>& test) {
                           return std::string(test.param.name);
                         });

// The tone followed as each step of `seconds` from `from_s` of the file is read, and
// as the newest audio laid out then was heard (the read-ahead and the detector's delay
// on from the reading).
std::vector<std::pair<double, double>> followed_tones(DetectorReader& reader, double from_s,
                                                      double seconds, double step_s = 0.25) {
  const double ahead_s =
      0.4 + ToneDetector::delay_samples_at(kRate, kFeldHalfDotsPerSecond) / double{kRate};
  std::vector<std::pair<double, double>> tones;
  for (double t = from_s - ahead_s; t < from_s + seconds - ahead_s; t += step_s) {
    reader.strength(std::max(t, 0.0));
    tones.emplace_back(t + ahead_s, reader.detector().followed_tone_hz());
  }
  return tones;
}

// A wanted station 80 Hz below the set tone is found; 4 s later a neighbour 200 Hz above
// it, 6 dB stronger and within the window searched, starts sending: the detector stays
// on its station, whose text reads as before.
TEST(Tuning, HoldsItsSignalBesideAStrongerNeighbour) {
  TempDir dir;
  Band wanted = hell_band(text_of(60), feld_hell_mode(), 920);
  std::vector<float> alone = wanted.sound;
  const std::vector<ToneChange> other =
      edges_of(hell_half_dots("RYRYRY TEST TEST DE DL1ABC DL1ABC 73 73 K"), kStart + 4,
               wanted.half_dot_s * 1.003);
  const double noise = noise_rms_for(wanted.sound, kRate, kStart, wanted.end_s, -6);
  mix_into(wanted.sound, keyed_tone(other, kRate, wanted.end_s + 1, 1120, 0.6));
  add_noise(wanted.sound, noise, 9);
  add_noise(alone, noise, 9);
  write_sound(dir.path() / "band.wav", wanted.sound, kRate);
  DetectorReader reader(dir.path() / "band.wav");
  for (const auto& [heard_s, tone] :
       followed_tones(reader, kStart + 1.5, wanted.end_s - kStart - 1.5)) {
    SCOPED_TRACE(heard_s);
    EXPECT_NEAR(tone, 920, 4);
  }
  Band without = wanted;
  without.sound = alone;
  EXPECT_GE(received_similarity(dir, wanted, DetectorSettings{}),
            received_similarity(dir, without, DetectorSettings{}) - 0.03);
}

// Noise alone for two minutes: the detector stays on its tone and draws nothing, but
// for a line the noise makes now and then (about once in ten minutes), followed for a
// few seconds.
TEST(Tuning, NoiseAloneIsNoSignal) {
  TempDir dir;
  std::vector<float> sound(120 * kRate);
  add_noise(sound, 0.1, 11);
  write_sound(dir.path() / "noise.wav", sound, kRate);
  DetectorReader reader(dir.path() / "noise.wav");
  size_t readings = 0, drawn = 0, steps = 0, off_tone = 0;
  for (double t = 0.5; t < 118; t += 0.5) {
    const std::vector<uint8_t> picture =
        converter_picture(reader, t, 1 / kFeldHalfDotsPerSecond, 8);
    readings += picture.size();
    drawn += static_cast<size_t>(
        std::count_if(picture.begin(), picture.end(), [](uint8_t v) { return v > 0; }));
    ++steps;
    off_tone += reader.detector().followed_tone_hz() != 1000 ? 1 : 0;
  }
  EXPECT_LE(off_tone, steps / 20);
  EXPECT_LE(drawn, readings / 50);
}

// A click on the waterfall 12 Hz beside a signal outside the window around the set
// tone: the detector listens there at once, then on the signal's own tone.
TEST(Tuning, AClickBesideASignalTunesToIt) {
  TempDir dir;
  Band band = hell_band(text_of(40), feld_hell_mode(), 1400);
  add_noise(band.sound, noise_rms_for(band.sound, kRate, kStart, band.end_s, -6), 13);
  write_sound(dir.path() / "band.wav", band.sound, kRate);
  DetectorReader reader(dir.path() / "band.wav");
  for (const auto& [heard_s, tone] : followed_tones(reader, kStart + 1.5, 1)) EXPECT_EQ(tone, 1000);
  reader.detector().set_tone_hz(1412);
  EXPECT_EQ(reader.detector().tone_hz(), 1412);
  const auto tones = followed_tones(reader, kStart + 3, 3);
  EXPECT_NEAR(tones.front().second, 1412, 13);
  EXPECT_NEAR(tones.back().second, 1400, 3);
}

// Every Hell mode through noise, FSK included, from a file at the detector's rate or
// at 48000 Hz: the picture keeps the keying. The noise is in 2500 Hz; the faster modes'
// filters are wider, so they are heard through as much less. (The detector before this
// one read 0.84, 0.85, 0.92, 0.88, 0.90, 0.73, 0.74 and 0.85 here.)
struct ModeCase {
  size_t mode;  // in hell_modes()
  int rate;
  double snr_db;
  double similarity;  // at least
};

class EveryMode : public testing::TestWithParam<ModeCase> {};

TEST_P(EveryMode, ReadsThroughNoise) {
  const ModeCase& trial = GetParam();
  const HellMode& mode = hell_modes()[trial.mode];
  TempDir dir;
  Band band = hell_band(mode.half_dots_per_second < 100 ? "CQ DE" : text_of(24), mode, mode.tone_hz,
                        trial.rate);
  add_noise(band.sound, noise_rms_for(band.sound, trial.rate, kStart, band.end_s, trial.snr_db),
            17);
  const DetectorSettings settings{
      mode.tone_hz, 0, false, mode.shift_hz, mode.half_dots_per_second, 2};
  EXPECT_GE(received_similarity(dir, band, settings, trial.rate), trial.similarity);
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         testing::Values(ModeCase{0, 8000, -8, 0.85}, ModeCase{0, 48000, -8, 0.87},
                                         ModeCase{1, 8000, -14, 0.9}, ModeCase{2, 16000, 0, 0.89},
                                         ModeCase{3, 48000, 4, 0.9}, ModeCase{4, 8000, -6, 0.75},
                                         ModeCase{4, 48000, -6, 0.77}, ModeCase{5, 8000, 0, 0.87}),
                         [](const testing::TestParamInfo<ModeCase>& test) {
                           return std::string(hell_modes()[test.param.mode].name) + "_" +
                                  std::to_string(test.param.rate);
                         });

}  // namespace
}  // namespace torvak::test
