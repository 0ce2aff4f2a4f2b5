// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed tone on the sample clock: each edge centred on its own cycle, rising and
// falling as a raised cosine, and written to a file sample-exactly.
#include "host/audio/keyed_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio_fixtures.h"
#include "host/audio/tx_audio_file.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

constexpr int kRate = 48000;
constexpr int16_t kAmplitude = 10000;
constexpr double kCyclesPerSample = static_cast<double>(kTimerInputHz) / kRate;

// A tone at a quarter of the rate starts at phase 0: every odd sample is the envelope
// itself (times +-amplitude), so the keying can be read off sample by sample.
std::vector<double> envelope_of(const std::vector<int16_t>& samples) {
  std::vector<double> envelope;
  for (size_t n = 1; n < samples.size(); n += 2) {
    envelope.push_back(std::abs(samples[n]) / static_cast<double>(kAmplitude));
  }
  return envelope;
}

double raised_cosine(double x) {  // x: -1/2..1/2 across the edge
  if (x <= -0.5) return 0;
  if (x >= 0.5) return 1;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * (x + 0.5));
}

TEST(KeyedTone, EdgesAreRaisedCosinesCentredOnTheirCycle) {
  for (const double edge_ms : {4.0, 1.0, 0.0}) {
    SCOPED_TRACE(edge_ms);
    KeyedTone tone(kRate, kRate / 4.0, 0, kAmplitude);
    const auto width = static_cast<int32_t>(std::lround(edge_ms * 1e-3 * kTimerInputHz));
    // Between samples on purpose: on at 10.3 ms, off at 30.7 ms.
    const std::vector<ToneChange> edges = {
        {12290, true, true, width}, {36631, false, true, width}, {36700, false, true, width}};
    std::vector<int16_t> samples(3000);
    // Two calls, split inside the first ramp: a buffer boundary changes nothing.
    const size_t first = tone.render(std::span(samples).first(480), edges);
    const size_t second =
        tone.render(std::span(samples).subspan(480), std::span(edges).subspan(first));
    EXPECT_EQ(first + second, edges.size());  // a repeated state is taken and ignored

    const std::vector<double> envelope = envelope_of(samples);
    for (size_t i = 0; i < envelope.size(); ++i) {
      const double t = static_cast<double>(2 * i + 1) * kCyclesPerSample;
      double expected;
      if (width == 0) {
        expected = t >= 12290 && t < 36631 ? 1 : 0;
      } else {
        expected = raised_cosine((t - 12290) / width) - raised_cosine((t - 36631) / width);
      }
      ASSERT_NEAR(envelope[i], expected, 1.0 / kAmplitude + 1e-9) << "sample " << 2 * i + 1;
    }
  }
}

// Energy 600 Hz from a keyed 1000 Hz tone: raised-cosine edges leave a hundredth of what
// hard keying splatters there (key clicks).
TEST(KeyedTone, ShapedEdgesKeepTheKeyingInItsBand) {
  const std::vector<ToneChange> edges =
      edges_of(hell_half_dots("CQ TEST"), 0.01, kStationHalfDotSeconds);
  const auto power_at = [&](double edge_ms, double hz) {
    const std::vector<float> sound = keyed_tone(edges, 8000, 3.0, 1000, 0.5, edge_ms);
    double re = 0, im = 0;
    for (size_t n = 0; n < sound.size(); ++n) {
      const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / 8000;
      re += sound[n] * std::cos(phase);
      im += sound[n] * std::sin(phase);
    }
    return re * re + im * im;
  };
  for (const double hz : {400.0, 1600.0}) {
    SCOPED_TRACE(hz);
    EXPECT_LT(power_at(4, hz), 0.01 * power_at(0, hz));
  }
}

// A headless run's file: sample n is time n / rate, so the tone passes half amplitude
// on the cycles the carrier changed, whatever the rate.
TEST(TxAudioFile, HoldsTheKeyingSampleExactly) {
  TempDir dir;
  for (const int rate : {48000, 8000, 44100}) {
    SCOPED_TRACE(rate);
    const std::string path = (dir.path() / "tx.wav").string();
    std::string error;
    // The tone at a quarter of the rate, so odd samples are the envelope.
    const std::unique_ptr<TxAudioFile> file = TxAudioFile::open(path, {rate, rate / 4.0, 4}, error);
    ASSERT_TRUE(file) << error;
    const int64_t on = 123457, off = 135620;     // 10.2 ms of carrier
    file->lines_changed(100000, {true, false});  // PTT alone keys nothing
    file->lines_changed(on, {true, true});
    file->lines_changed(off, {true, false});
    file->lines_changed(off + 100, {false, false});
    ASSERT_TRUE(file->finish(kTimerInputHz / 5));

    int read_rate = 0;
    const std::vector<float> sound = read_sound(path, read_rate);
    EXPECT_EQ(read_rate, rate);
    // 0.2 s exactly: every sample that plays before the end.
    EXPECT_EQ(static_cast<int64_t>(sound.size()),
              (kTimerInputHz / 5 * rate + kTimerInputHz - 1) / kTimerInputHz);
    // Where the envelope crosses half the tone's peak, in cycles.
    std::vector<double> crossings;
    const double half = 0.5 * kTxAmplitude / 32768.0;
    double previous = 0;
    for (size_t n = 1; n < sound.size(); n += 2) {
      const double level = std::abs(sound[n]);
      if ((previous < half) != (level < half) && n > 1) {
        const double f = (half - previous) / (level - previous);
        crossings.push_back((static_cast<double>(n) - 2 + 2 * f) * kTimerInputHz / rate);
      }
      previous = level;
    }
    ASSERT_EQ(crossings.size(), 2u);
    // Within the interpolation over two samples of a curve that bends.
    const double tolerance = 0.1 * kTimerInputHz / rate;
    EXPECT_NEAR(crossings[0], static_cast<double>(on), tolerance);
    EXPECT_NEAR(crossings[1], static_cast<double>(off), tolerance);
  }
}

// A WAV reads back while it is written, to within a second of what it holds (as a killed
// run leaves it), and ends at the most a WAV can hold, saying so.
TEST(TxAudioFile, AWavReadsWhileWrittenAndEndsAtItsLimit) {
  TempDir dir;
  const std::string path = (dir.path() / "tx.wav").string();
  constexpr int kWavRate = 8000;
  std::string error;
  std::unique_ptr<TxAudioFile> file = TxAudioFile::open(path, {kWavRate, 1000, 4}, error);
  ASSERT_TRUE(file) << error;
  for (int64_t t = 1; t <= 35; ++t) file->lines_changed(t * kTimerInputHz / 10, {true, t % 2 == 1});
  int read_rate = 0;
  const size_t while_written = read_sound(path, read_rate).size();
  EXPECT_GE(while_written, 2u * kWavRate);
  EXPECT_LE(while_written, 35u * kWavRate / 10);
  ASSERT_TRUE(file->finish(4 * kTimerInputHz));
  EXPECT_EQ(read_sound(path, read_rate).size(), 4u * kWavRate);

  file = TxAudioFile::open(path, {kWavRate, 1000, 4}, error, kWavRate);
  ASSERT_TRUE(file) << error;
  file->lines_changed(kTimerInputHz / 2, {true, true});
  EXPECT_FALSE(file->finish(3 * kTimerInputHz));
  EXPECT_NE(file->failure().find("at most 4 GiB"), std::string::npos) << file->failure();
  EXPECT_EQ(read_sound(path, read_rate).size(), static_cast<size_t>(kWavRate));
}

TEST(TxAudioFile, UnwritablePathIsRefused) {
  std::string error;
  EXPECT_FALSE(TxAudioFile::open("/nonexistent/dir/tx.wav", {}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(TxAudioFile::open("/dev/null", {}, error));
  EXPECT_EQ(error, "is a device");
}

}  // namespace
}  // namespace torvak::test
