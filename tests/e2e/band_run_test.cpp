// SPDX-License-Identifier: GPL-3.0-or-later
// The whole station on the simulated band: calls read back from what the station
// captured, each leaning by its sender's clock error, at its own level and fading; the
// answer to a CQ typed and sent in Hell; the own carrier under F10; and seeds that repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "host/band/band_traffic.h"
#include "host/band/hell_reader.h"
#include "host/band/sim_band.h"
#include "host/common/hell_rates.h"

namespace torvak {
namespace {

using test::first_write;
using test::press;
using test::type_text;

// A capture read back as keying: sample k at k ticks of `tick` cycles, keyed from
// `threshold` up.
std::vector<KeyEdge> capture_keying(const std::string& bytes, int64_t tick, int threshold = 128) {
  std::vector<KeyEdge> edges;
  bool on = false;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const bool keyed = static_cast<uint8_t>(bytes[k]) >= threshold;
    if (keyed == on) continue;
    on = keyed;
    edges.push_back({static_cast<int64_t>(k) * tick, on});
  }
  if (on) edges.push_back({static_cast<int64_t>(bytes.size()) * tick, false});
  return edges;
}

// The keying cut into calls at every silence of more than 1.5 s.
std::vector<std::vector<KeyEdge>> calls_in(const std::vector<KeyEdge>& edges) {
  std::vector<std::vector<KeyEdge>> calls;
  for (const KeyEdge& e : edges) {
    if (e.carrier && (calls.empty() || e.cycles - calls.back().back().cycles >
                                           static_cast<int64_t>(1.5 * kTimerInputHz))) {
      calls.emplace_back();
    }
    if (!calls.empty()) calls.back().push_back(e);
  }
  return calls;
}

// A call's clock error in ppm (positive: faster than 8.163 ms a symbol), from the line
// fitted through its edges over their half-dot counts.
double speed_error_ppm(const std::vector<KeyEdge>& call) {
  std::vector<double> n{0.0}, t{0.0};
  for (size_t k = 1; k < call.size(); ++k) {
    const double elapsed = static_cast<double>(call[k].cycles - call[0].cycles);
    const double half_dot = n.back() >= 28 ? t.back() / n.back() : kAirHalfDotCycles;
    n.push_back(n.back() + std::round((elapsed - t.back()) / half_dot));
    t.push_back(elapsed);
  }
  double sn = 0, st = 0, snn = 0, snt = 0;
  for (size_t k = 0; k < n.size(); ++k) {
    sn += n[k];
    st += t[k];
    snn += n[k] * n[k];
    snt += n[k] * t[k];
  }
  const double count = static_cast<double>(n.size());
  const double slope = (count * snt - sn * st) / (count * snn - sn * sn);
  return (kAirHalfDotCycles / slope - 1.0) * 1e6;
}

class BandRunTest : public test::ProgramRun {
 protected:
  // The band on from the start; the station run from 1.5 s at `resolution`; the on/off
  // detector unless the converter is asked for.
  void tune_in(uint64_t seed, int resolution = 2, int detector = 0, bool on = true) {
    settings({{3, std::to_string(resolution)}, {13, std::to_string(detector)}});
    band_ = std::make_unique<SimBand>(seed);
    band_->set_on(0, on);
    m.pc.plug_lpt(band_.get());
    start_station(1.5);
  }
  // Captures from `from` to `to` (F11 twice); the bytes once the run is over.
  void capture(double from, double to) {
    press(m, from, "F11");
    press(m, to, "F11");
  }
  std::string captured() const { return m.dir.read("HELLRX1.HRX"); }

  std::unique_ptr<SimBand> band_;
};

class BandCaptureTest : public BandRunTest, public ::testing::WithParamInterface<uint64_t> {};

// Four samples a half-dot (resolution 4), so that every edge of the received keying
// falls within a quarter half-dot of its place and the text can be read back exactly.
TEST_P(BandCaptureTest, CallsAreReadBackFromTheCaptureAndLeanByTheirClockError) {
  {
    tune_in(GetParam(), 4);
    capture(1.6, 150.0);
    finish(150.5);
    const std::vector<SimBand::Call>& sent = band_->calls();
    std::string expected;
    size_t whole = 0;  // calls sent whole while capturing
    for (const SimBand::Call& call : sent) {
      if (call.end > seconds(149.5)) break;
      expected += (expected.empty() ? "" : " ") + call.text;
      ++whole;
    }
    ASSERT_GE(whole, 3u);
    const std::vector<KeyEdge> keying = capture_keying(captured(), 1217);
    const std::string read = HellReader(p.glyphs).read(keying);
    EXPECT_EQ(read.substr(0, expected.size()), expected);

    const std::vector<std::vector<KeyEdge>> calls = calls_in(keying);
    ASSERT_GE(calls.size(), whole);
    for (size_t i = 0; i < whole; ++i) {
      const double ppm = speed_error_ppm(calls[i]);
      // Ticks of a quarter half-dot leave the fit a few tens of ppm off at worst, well
      // inside the 30 to 200 ppm the stations lean by.
      EXPECT_NEAR(ppm, sent[i].signal.speed_error_ppm, 25.0) << sent[i].text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BandCaptureTest, ::testing::Values(2u, 9u));

struct CqCase {
  const char* name;
  const char* sent;
  const char* answer_starts;  // "": no answer, the call held by the transmission comes
};

class BandAnswerTest : public BandRunTest, public ::testing::WithParamInterface<CqCase> {};

TEST_P(BandAnswerTest, ACqTypedAndSentInHellIsAnsweredAFewSecondsAfterTheTransmission) {
  const CqCase& c = GetParam();
  tune_in(11, 4);
  type_text(m, 1.6, c.sent);
  press(m, 2.5, "F2");  // before any station calls: they wait for the station
  const double rx = 2.5 + 0.5 + 0.4 * static_cast<double>(std::string_view(c.sent).size());
  press(m, rx, "F1");
  capture(rx + 0.05, rx + 24);
  finish(rx + 25);

  // The band read the transmission off the data latch.
  EXPECT_EQ(band_->last_heard(), c.sent);
  const std::string bytes = captured();
  const std::vector<KeyEdge> keying = capture_keying(bytes, 1217);
  ASSERT_FALSE(keying.empty());
  const std::string read = HellReader(p.glyphs).read(keying);
  if (c.answer_starts[0] == '\0') {
    EXPECT_EQ(read.find("PA0TOR"), std::string::npos) << read;
    EXPECT_EQ(read.find("QRZ?"), std::string::npos) << read;
    return;
  }
  // The answer's first keyed sample, against the line's return to receive.
  const int64_t receive = first_write(m, 0xF9, seconds(rx));
  ASSERT_GT(receive, 0);
  const double heard = rx + 0.05 + static_cast<double>(keying[0].cycles) / kTimerInputHz;
  const double delay = heard - static_cast<double>(receive) / kTimerInputHz;
  EXPECT_GE(delay, 1.95);
  EXPECT_LE(delay, 4.2);
  // "<their call> DE <call> <call> UR <report> <report> K"
  const std::string starts = c.answer_starts;
  EXPECT_EQ(read.substr(0, starts.size()), starts) << read;
  const std::string rest = read.substr(starts.size());
  const std::string call = rest.substr(0, rest.find(' '));
  EXPECT_TRUE(is_call_sign(call)) << read;
  EXPECT_EQ(rest.substr(call.size(), call.size() + 2), " " + call + " ") << read;
}

INSTANTIATE_TEST_SUITE_P(Sent, BandAnswerTest,
                         ::testing::Values(CqCase{"CqWithCall", "CQ CQ DE PA0TOR PA0TOR K",
                                                  "PA0TOR DE "},
                                           CqCase{"CqWithoutCall", "CQ CQ CQ PSE K", "QRZ? DE "},
                                           CqCase{"NoCq", "TNX QSO 73 DE PA0TOR", ""}),
                         [](const auto& run) { return std::string(run.param.name); });

class BandOwnCarrierTest : public BandRunTest, public ::testing::WithParamInterface<bool> {};

// F10 at TX-RX_ON samples the detector while transmitting: with the band on it hears the
// station's own carrier, with the band off nothing.
TEST_P(BandOwnCarrierTest, TheOwnCarrierShowsUnderF10) {
  const bool on = GetParam();
  tune_in(6, 2, 0, on);
  type_text(m, 1.6, "E");
  press(m, 1.7, "F10");
  press(m, 1.75, "F10");
  press(m, 1.8, "F2");
  capture(1.85, 2.9);
  press(m, 3.0, "F1");
  finish(3.5);
  ASSERT_EQ(p.rx_during_tx, RxDuringTx::kDetector);
  const std::string bytes = captured();
  ASSERT_GT(bytes.size(), 400u);
  const auto keyed = std::count(bytes.begin(), bytes.end(), '\xFF');
  EXPECT_EQ(keyed, on ? static_cast<long>(p.stats.hell_ticks_keyed) : 0);
  EXPECT_EQ(p.stats.hell_ticks_keyed, 60u);  // one E
}

INSTANTIATE_TEST_SUITE_P(Band, BandOwnCarrierTest, ::testing::Values(true, false),
                         [](const auto& run) { return std::string(run.param ? "On" : "Off"); });

// A station run of 70 s on the band of `seed` with the default settings (the converter),
// captured whole.
std::string converter_capture(uint64_t seed) {
  test::SimMachine m;
  SimBand band(seed);
  band.set_on(0, true);
  m.pc.plug_lpt(&band);
  press(m, 1.5, "1");
  press(m, 1.55, "ENTER");
  press(m, 1.6, "F11");
  press(m, 71.6, "F11");
  press(m, 72, "ESC");
  press(m, 72.2, "4");
  press(m, 72.25, "ENTER");
  run_program(m.program);
  return m.dir.read("HELLRX1.HRX");
}

TEST(BandRun, TheSameSeedRepeatsTheBandAnotherSeedGivesAnother) {
  const std::string a = converter_capture(4);
  EXPECT_GT(a.size(), 70u * 490u);
  EXPECT_EQ(a, converter_capture(4));
  EXPECT_NE(a, converter_capture(5));
}

// Through the converter: between calls only light noise, and each call at a level of its
// own that rises and falls as it fades.
TEST(BandRun, EachCallComesAtItsOwnLevelFadingInLightNoise) {
  const std::string bytes = converter_capture(4);
  constexpr int kKeyed = 60;       // above the noise, below the deepest fade
  constexpr size_t kWindow = 245;  // half a second of samples
  struct Heard {
    size_t first, last;  // samples
    std::vector<double> window_means;
  };
  std::vector<Heard> calls;
  size_t noisy = 0, quiet = 0;
  int noise_max = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const int v = static_cast<uint8_t>(bytes[k]);
    if (v < kKeyed) {
      noise_max = std::max(noise_max, v);
      ++(v > 0 ? noisy : quiet);
      continue;
    }
    if (calls.empty() || k - calls.back().last > 3 * kWindow) calls.push_back({k, k, {}});
    calls.back().last = k;
  }
  EXPECT_LE(noise_max, 30);
  EXPECT_GT(noisy, quiet / 4);  // the noise is heard, faintly

  ASSERT_GE(calls.size(), 2u);
  std::vector<double> peaks;
  for (Heard& call : calls) {
    for (size_t w = call.first; w + kWindow <= call.last; w += kWindow) {
      double sum = 0;
      int keyed = 0;
      for (size_t k = w; k < w + kWindow; ++k) {
        const int v = static_cast<uint8_t>(bytes[k]);
        if (v >= kKeyed) sum += v, ++keyed;
      }
      if (keyed >= 20) call.window_means.push_back(sum / keyed);
    }
    ASSERT_GE(call.window_means.size(), 8u);
    const auto [low, high] =
        std::minmax_element(call.window_means.begin(), call.window_means.end());
    EXPECT_GE(*high - *low, 8.0) << "call from sample " << call.first;
    peaks.push_back(*high);
  }
  EXPECT_GT(
      *std::max_element(peaks.begin(), peaks.end()) - *std::min_element(peaks.begin(), peaks.end()),
      10.0);
}

}  // namespace
}  // namespace torvak
