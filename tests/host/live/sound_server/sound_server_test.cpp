// SPDX-License-Identifier: GPL-3.0-or-later
// The live sound path through a real sound server: a PulseAudio server of the test's own
// with null sinks. --list-audio names its devices; fldigi's Feld-Hell (a WAV it made,
// tests/host/live/data/fldigi_cq.flac) played into the receive sink reaches the detector
// opened as --rx-audio opens it, keyed as the same file read from disk; our transmission,
// opened as --tx-audio opens it and recorded from the transmit sink's monitor, has its
// tone and its edges to the sample. Every wait is for a condition, with a time limit.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "host/audio/audio_fixtures.h"
#include "host/common/lpt_hub.h"
#include "host/live/live_audio.h"
#include "host/live/live_clock.h"
#include "pulse_server.h"
#include "support/sim_machine.h"
#include "support/torvak_process.h"

namespace torvak {
namespace {

using test::PulseServer;

class SoundServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PulseServer();
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    unsetenv("SDL_AUDIODRIVER");
  }
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }

  static PulseServer* server_;
  test::TempDir dir_;
};

PulseServer* SoundServer::server_ = nullptr;

// The names under a heading of --list-audio, up to the next heading.
std::vector<std::string> listed(const std::string& out, const std::string& heading) {
  std::vector<std::string> names;
  std::istringstream lines(out.substr(std::min(out.find(heading), out.size())));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) names.push_back(line.substr(2));
  return names;
}

TEST_F(SoundServer, ListAudioNamesTheDevicesByTheNamesTheOptionsOpen) {
  const test::ProcessOutcome run = test::run_torvak({"--list-audio"}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Sound driver: pulseaudio\n"), std::string::npos) << run.out;
  const std::vector<std::string> capture = listed(run.out, "Capture devices");
  const std::vector<std::string> playback = listed(run.out, "Playback devices");
  EXPECT_EQ(capture, std::vector<std::string>{PulseServer::kReceiveSource}) << run.out;
  EXPECT_EQ(playback, (std::vector<std::string>{"Torvak receive sink", PulseServer::kTransmitSink}))
      << run.out;

  // Each name opens as the options open it; a name that is none is refused with the list.
  LiveClock clock;
  std::string error;
  AudioOptions options;
  options.rx_audio = capture.at(0);
  options.tx_audio = playback.at(1);
  EXPECT_TRUE(LiveAudio::open(options, 2, clock, error)) << error;
  options.rx_audio = "No such device";
  EXPECT_FALSE(LiveAudio::open(options, 2, clock, error));
  EXPECT_NE(error.find("\"Torvak receive\""), std::string::npos) << error;
}

// 1 ms steps of keyed (strength above half) or not.
constexpr int64_t kStep = kTimerInputHz / 1000;

std::vector<bool> file_keying(const std::filesystem::path& file, double seconds) {
  test::DetectorReader reader(file);
  std::vector<bool> keyed;
  for (double t = 0; t < seconds; t += 1e-3) keyed.push_back(reader.strength(t) > 0.5);
  return keyed;
}

size_t first_keyed(const std::vector<bool>& keyed) {
  return static_cast<size_t>(std::find(keyed.begin(), keyed.end(), true) - keyed.begin());
}

TEST_F(SoundServer, FldigisSignalPlayedIntoTheReceiveSinkReachesTheDetector) {
  const std::filesystem::path fldigi = TORVAK_TEST_DATA "/fldigi_cq.flac";
  LiveClock clock;
  std::string error;
  AudioOptions options;
  options.rx_audio = PulseServer::kReceiveSource;
  const std::unique_ptr<LiveAudio> audio = LiveAudio::open(options, 2, clock, error);
  ASSERT_TRUE(audio) << error;
  AudioDetector& detector = *audio->detector();
  const std::vector<bool> expected = file_keying(fldigi, 5.2);
  const size_t expected_from = first_keyed(expected);
  ASSERT_LT(expected_from, expected.size());

  // A dropout of the server's under load (a starved paplay or capture) loses sound the
  // station never had: such a playing is heard again, at most twice.
  std::vector<bool> heard;
  double agreement = 0;
  int shift = 0;
  for (int attempt = 0; attempt < 3 && agreement <= 0.97; ++attempt) {
    // The detector's strengths as they are laid out, read well inside the 0.88 s it
    // holds, while the file plays and for half a second after it has.
    heard.clear();
    int64_t t = clock.now();
    std::optional<int64_t> played;
    bool played_ok = false;
    std::thread player([&] { played_ok = server_->play(fldigi, std::chrono::seconds(20)); });
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      player.join();
      done = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < give_up) {
      for (const int64_t until = detector.laid_out_until(); t + kStep <= until; t += kStep) {
        heard.push_back(detector.strength(t) > 0.5);
      }
      if (!played && done) played = clock.now();
      if (played && t > *played + kTimerInputHz / 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    watcher.join();
    ASSERT_TRUE(played_ok) << "paplay failed";
    ASSERT_TRUE(played && t > *played) << "the detector stopped hearing the device";

    // The same file read from disk, keyed the same, after the delay the sound server and
    // the device's buffers add.
    const size_t heard_from = first_keyed(heard);
    ASSERT_LT(heard_from, heard.size()) << "nothing was heard";
    shift = test::best_shift(heard, expected,
                             static_cast<int>(expected_from) - static_cast<int>(heard_from), 20);
    agreement = test::agreement(heard, expected, shift);
  }
#ifdef TORVAK_SANITIZED
  // A sanitized build runs the receiver several times slower than real time wants on a
  // loaded machine: the path is checked (and its memory), the keying only roughly.
  constexpr double kAgreement = 0.6, kKeyedShare = 0.3;
#else
  constexpr double kAgreement = 0.97, kKeyedShare = 0.05;
#endif
  EXPECT_GT(agreement, kAgreement) << "shift " << shift << " ms";
  const auto keyed = [](const std::vector<bool>& v) {
    return std::count(v.begin(), v.end(), true);
  };
  EXPECT_NEAR(static_cast<double>(keyed(heard)), static_cast<double>(keyed(expected)),
              kKeyedShare * static_cast<double>(keyed(expected)));
}

// The raw samples recorded so far.
std::vector<int16_t> recorded(const std::filesystem::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Where a tone of `tone_hz` crosses half of `peak`, in samples, from below (rising) or
// above. Its envelope is the tone mixed down to 0 Hz through two running means of one
// period (a whole number of samples): that takes out the mix at twice the tone even where
// the level moves along an edge, and delays every edge alike.
struct Crossing {
  double at;
  bool rising;
};
std::vector<Crossing> envelope_crossings(const std::vector<int16_t>& samples, int rate,
                                         double tone_hz, double peak) {
  const auto period = static_cast<size_t>(std::lround(rate / tone_hz));
  const auto running_mean = [period](const std::vector<std::complex<double>>& in) {
    std::vector<std::complex<double>> out(in.size());
    std::complex<double> sum;
    for (size_t n = 0; n < in.size(); ++n) {
      sum += in[n];
      if (n >= period) sum -= in[n - period];
      out[n] = sum / static_cast<double>(period);
    }
    return out;
  };
  std::vector<std::complex<double>> mixed(samples.size());
  for (size_t n = 0; n < samples.size(); ++n) {
    const double phase = 2 * std::numbers::pi * tone_hz * static_cast<double>(n) / rate;
    mixed[n] = 2.0 * static_cast<double>(samples[n]) * std::polar(1.0, -phase);
  }
  const std::vector<std::complex<double>> envelope = running_mean(running_mean(mixed));
  std::vector<Crossing> crossings;
  const double half = peak / 2;
  for (size_t n = 2 * period + 1; n < envelope.size(); ++n) {
    const double a = std::abs(envelope[n - 1]), b = std::abs(envelope[n]);
    if ((a < half) == (b < half)) continue;
    crossings.push_back({static_cast<double>(n - 1) + (half - a) / (b - a), b > a});
  }
  return crossings;
}

// The tone's frequency from its zero crossings in samples [from, to).
double tone_frequency(const std::vector<int16_t>& samples, size_t from, size_t to, int rate) {
  std::vector<double> zeros;
  for (size_t n = from + 1; n < to; ++n) {
    const double a = samples[n - 1], b = samples[n];
    if (a < 0 && b >= 0) zeros.push_back(static_cast<double>(n - 1) + a / (a - b));
  }
  if (zeros.size() < 2) return 0;
  return rate * static_cast<double>(zeros.size() - 1) / (zeros.back() - zeros.front());
}

TEST_F(SoundServer, OurTransmissionOnTheTransmitSinkHasItsToneAndEdgesToTheSample) {
  LiveClock clock;
  std::string error;
  AudioOptions options;
  options.tx_audio = PulseServer::kTransmitSink;
  const std::unique_ptr<LiveAudio> audio = LiveAudio::open(options, 2, clock, error);
  ASSERT_TRUE(audio) << error;
  test::SimMachine machine;
  LptHub hub;
  audio->plug(hub, machine.pc);

  const auto ms = [](double m) {
    return static_cast<int64_t>(std::llround(m * kTimerInputHz / 1000));
  };
  constexpr int kRate = PulseServer::kRate;
  std::vector<std::pair<int64_t, uint8_t>> latch;
  std::vector<int16_t> samples;
  std::vector<Crossing> crossings;
  // A dropout of the server's (a loaded machine starving parec or the playback) shows as
  // edges of its own: such a recording is taken again, at most twice.
  for (int attempt = 0; attempt < 3 && crossings.size() != 6; ++attempt) {
    // The recording runs before the first change is posted.
    const std::filesystem::path raw =
        dir_.path() / ("transmitted-" + std::to_string(attempt) + ".raw");
    server_->start_recording(raw);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (recorded(raw).empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(recorded(raw).empty()) << "parec recorded nothing";

    // The data latch as the station keys it: standby first (the playback device opens
    // then), a 50 ms pulse, one of a half-dot (4868 cycles, shorter than its 4 ms edges
    // and their gap), and 200 ms of tone.
    const int64_t t0 = clock.now() + ms(600);
    latch = {{t0 - ms(150), 0xF5},        {t0, 0xF6},
             {t0 + ms(50), 0xF5},         {t0 + ms(100), 0xF6},
             {t0 + ms(100) + 4868, 0xF5}, {t0 + ms(200), 0xF6},
             {t0 + ms(400), 0xF5},        {t0 + ms(420), 0xF9}};
    // Each change a little before its time, as the program's ticks post them.
    for (const auto& [cycles, value] : latch) {
      while (clock.now() < cycles - ms(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hub.data_written(cycles, value);
    }

    // Until the six edges have been recorded, with 50 ms of silence after the last.
    while (std::chrono::steady_clock::now() < give_up) {
      samples = recorded(raw);
      crossings = envelope_crossings(samples, kRate, 1000, kTxAmplitude);
      if (crossings.size() >= 6 &&
          crossings[5].at + kRate / 20 < static_cast<double>(samples.size())) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server_->stop_recording();
  }
  ASSERT_EQ(crossings.size(), 6u);
  const double per_cycle = static_cast<double>(kRate) / kTimerInputHz;
  for (size_t k = 0; k < crossings.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(crossings[k].rising, k % 2 == 0);
    // Every edge where the latch put it, from the first, to half a sample.
    const double expected = static_cast<double>(latch[k + 1].first - latch[1].first) * per_cycle;
    EXPECT_NEAR(crossings[k].at - crossings[0].at, expected, 0.5);
  }
  // The tone, inside the 200 ms of it.
  const auto middle = static_cast<size_t>(crossings[4].at) + kRate / 50;
  EXPECT_NEAR(tone_frequency(samples, middle, middle + kRate / 10, kRate), 1000.0, 0.05);
}

}  // namespace
}  // namespace torvak
