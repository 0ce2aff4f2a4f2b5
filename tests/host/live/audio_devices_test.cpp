// SPDX-License-Identifier: GPL-3.0-or-later
// The sound devices on SDL's disk audio driver: the transmitter's edges keep their
// spacing to the sample whatever the device's buffers, and captured sound reaches the
// detector's pins (its timing is tested without SDL, in tests/audio). The driver plays
// in real time: each test waits for what it looks for, with a time limit.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/audio/tone_detector.h"
#include "host/live/live_clock.h"
#include "host/live/playback_on_demand.h"
#include "host/live/sdl_capture.h"
#include "host/live/tx_audio_live.h"

namespace torvak {
namespace {

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("torvak-disk-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir_ / "in.raw").c_str(), 1);
  }
  void TearDown() override {
    SDL_Quit();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

int64_t ms(double milliseconds) {
  return static_cast<int64_t>(std::llround(milliseconds * 1e-3 * kTimerInputHz));
}

TEST_F(DiskAudio, TransmitterEdgesKeepTheirSpacingToTheSample) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  LiveClock clock;
  std::string error;
  constexpr int kRate = 48000;
  // The tone at a quarter of the rate: every odd sample is the envelope.
  std::unique_ptr<TxAudioLive> tx =
      TxAudioLive::open("default", {kRate, kRate / 4.0, 4}, clock, error);
  ASSERT_TRUE(tx) << error;
  const int64_t t0 = clock.now() + ms(300);
  tx->lines_changed(t0, {true, true});
  tx->lines_changed(t0 + ms(50), {true, false});
  tx->lines_changed(t0 + ms(100), {true, true});
  tx->lines_changed(t0 + ms(100) + 4868, {true, false});  // one half-dot

  // The envelope's half-way crossings, in samples, once the file holds 10 ms past the
  // fourth.
  std::vector<double> crossings;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t written = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream in(dir_ / "out.raw", std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    written = samples.size();
    crossings.clear();
    const double half = 0.5 * kTxAmplitude;
    double previous = 0;
    for (size_t n = 1; n < samples.size(); n += 2) {
      const double level = std::abs(samples[n]);
      if (n > 1 && (previous < half) != (level < half)) {
        crossings.push_back(static_cast<double>(n) - 2 +
                            2 * (half - previous) / (level - previous));
      }
      previous = level;
    }
    if (crossings.size() >= 4 && crossings[3] + kRate / 100 < static_cast<double>(written)) break;
    SDL_Delay(10);
  }
  tx.reset();
  ASSERT_EQ(crossings.size(), 4u) << written << " samples written";
  const double per_ms = kRate / 1000.0;
  EXPECT_NEAR(crossings[1] - crossings[0], 50 * per_ms, 0.5);
  EXPECT_NEAR(crossings[2] - crossings[0], 100 * per_ms, 0.5);
  EXPECT_NEAR(crossings[3] - crossings[2], 4868.0 * kRate / kTimerInputHz, 0.5);
}

// Until `done` or five seconds have passed; whether it is done.
template <typename Done>
bool within_seconds(Done done) {
  for (int waited = 0; waited < 500 && !done(); ++waited) SDL_Delay(10);
  return done();
}

TEST_F(DiskAudio, APlaybackDeviceIsOpenOnlyWhileWantedAndALittleAfter) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  std::atomic<int> openings{0};
  PlaybackOnDemand device;
  PlaybackOnDemand::Parts parts;
  parts.callback = [](void*, Uint8* stream, int bytes) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
  };
  parts.opened = [&openings](PlaybackOnDemand::Format) { ++openings; };
  parts.linger = std::chrono::milliseconds(50);
  std::string error;
  PlaybackOnDemand::Format format;
  ASSERT_TRUE(device.start(std::move(parts), error, format)) << error;
  EXPECT_EQ(format.rate, 48000);
  EXPECT_EQ(format.samples, 512);
  EXPECT_FALSE(device.is_open());
  for (int opening = 1; opening <= 2; ++opening) {
    device.want(true);
    EXPECT_TRUE(within_seconds([&] { return device.is_open(); }));
    EXPECT_EQ(openings, opening);
    device.want(false);
    EXPECT_TRUE(within_seconds([&] { return !device.is_open(); }));
  }
}

TEST_F(DiskAudio, CapturedKeyingReachesThePins) {
  // 8000 Hz float samples: silence, 200 ms of tone, 100 ms off, 50 ms of tone.
  std::vector<float> sound(8000 * 4);
  for (size_t n = 0; n < sound.size(); ++n) {
    const double t = static_cast<double>(n) / 8000;
    const bool on = (t >= 0.3 && t < 0.5) || (t >= 0.6 && t < 0.65);
    sound[n] = on ? static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * t)) : 0.0f;
  }
  std::ofstream(dir_ / "in.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(sound.data()),
             static_cast<std::streamsize>(sound.size() * sizeof(float)));
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  LiveClock clock;
  std::string error;
  std::unique_ptr<SdlCapture> capture = SdlCapture::open("default", {}, clock, error);
  ASSERT_TRUE(capture) << error;
  // The latency stays short: two 128 ms buffers, 20 ms of room and the detector's delay
  // (the tuning's look-ahead, the filter's and the level's half window: 0.53 s).
  const int64_t delay =
      ToneDetector::delay_samples_at(8000, kFeldHalfDotsPerSecond) * kTimerInputHz / 8000;
  EXPECT_LT(capture->latency_cycles(), ms(280) + delay);

  // Read the pins as the tick handler would, every millisecond of the first 2.5 s of
  // the sound (its end then shown, behind the latency), each once the detector has laid
  // it out (well inside the 0.88 s it holds): the tone is heard twice.
  AudioDetector& detector = capture->detector();
  bool last = false;
  int edges = 0;
  int64_t t = clock.now();
  const int64_t until = t + ms(2500);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (t < until && std::chrono::steady_clock::now() < give_up) {
    for (; t < until && t <= detector.laid_out_until(); t += ms(1)) {
      const bool heard = (detector.status(t) & 0x20) == 0;
      edges += heard != last ? 1 : 0;
      last = heard;
    }
    SDL_Delay(10);
  }
  ASSERT_GE(t, until) << "the capture stopped";
  EXPECT_EQ(edges, 4);
}

}  // namespace
}  // namespace torvak
