// SPDX-License-Identifier: GPL-3.0-or-later
// A Hell transmission written as sound by one headless station and heard from that sound
// by another, in every Hell mode: the second station's capture agrees with the first
// one's keying tick by tick (Feld-Hell also from the file resampled to 8000 and
// 44100 Hz, FSK-Hell from it at 8000 Hz).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "engine/tick_timer.h"
#include "host/audio/hell_mode.h"
#include "host/audio/sim_audio.h"
#include "host/band/sim_radio.h"
#include "host/common/lpt_hub.h"
#include "shell/main_menu.h"
#include "sim_machine.h"
#include "support/key_script.h"
#include "tools/mode_settings.h"

namespace torvak::test {
namespace {

constexpr uint16_t kLpt = 0x378;

// The timing a station runs at, as Torvak.ini holds it.
struct StationTiming {
  float symbolrate_ms;
  int16_t resolution;

  int64_t tick_cycles() const {
    const TickDivisor divisor = tick_divisor(symbolrate_ms / static_cast<float>(2 * resolution));
    return divisor.high * 256 + divisor.low;
  }
  std::string settings_file() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Videomode    (0-3):  0 \r\nSymbolrate 8.163ms:  %f \r\nResolution   (1-4):  %d "
                  "\r\n",
                  static_cast<double>(symbolrate_ms), resolution);
    return text;
  }
};

// A station on the simulated PC at `timing`, with the sound devices `options` name plugged
// in, as a headless run plugs them.
struct AudioStation {
  AudioStation(const AudioOptions& options, const StationTiming& timing) {
    m.dir.write("Torvak.ini", timing.settings_file());
    std::string error;
    audio = SimAudio::open(options, timing.resolution, error);
    if (!audio) throw std::runtime_error(error);
    hub.set_input(&radio);
    audio->plug(hub, m.host, m.pc);
    m.pc.plug_lpt(&hub);
  }
  // Start-menu item 1 at `start_s`; ESC and item 4 at `end_s`; the whole run.
  void run(double start_s, double end_s) {
    press(m, start_s, "1");
    press(m, start_s + 0.05, "ENTER");
    press(m, end_s, "ESC");
    press(m, end_s + 0.2, "4");
    press(m, end_s + 0.25, "ENTER");
    run_program(m.program);
    std::string error;
    if (!audio->finish(m.pc.now(), error)) throw std::runtime_error(error);
  }
  // The times of the ticks: each begins with the handler's end-of-interrupt write.
  std::vector<int64_t> ticks() const {
    std::vector<int64_t> at;
    for (const PortWrite& w : m.ports.writes()) {
      if (w.port == 0x20 && w.value == 0x20) at.push_back(w.cycles);
    }
    return at;
  }

  SimMachine m;
  SimRadio radio;
  LptHub hub;
  std::unique_ptr<SimAudio> audio;
};

struct RoundTrip {
  const char* mode;  // nullptr: no --mode, the timing from Torvak.ini alone
  StationTiming timing;
  double tone_hz;
  const char* text;
  std::vector<int> heard_rates;
};

class ModeRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ModeRoundTrip, CaptureAgreesWithTheTransmittedKeyingTickByTick) {
  const RoundTrip& trip = GetParam();
  AudioOptions options;
  if (trip.mode != nullptr) options.mode = find_hell_mode(trip.mode);
  options.tone_hz = trip.tone_hz;
  const StationTiming& timing = trip.timing;
  const double tick_s = static_cast<double>(timing.tick_cycles()) / kTimerInputHz;
  const double symbol_s = 2.0 * timing.resolution * tick_s;
  const auto characters = static_cast<double>(std::string(trip.text).size());

  TempDir sounds;
  const std::string sent = (sounds.path() / "sent.wav").string();
  AudioOptions tx_options = options;
  tx_options.tx_audio = sent;
  AudioStation tx(tx_options, timing);
  const double typed = type_text(tx.m, 2.0, trip.text);
  const double send_at = typed + 0.2;
  const double sent_by = send_at + (characters + 2) * 49 * symbol_s + 0.3;
  press(tx.m, send_at, "F2");
  press(tx.m, sent_by, "F1");
  tx.run(1.5, sent_by + 0.2);

  // The carrier after each tick's handler, while the station transmitted.
  const std::vector<int64_t> tx_ticks = tx.ticks();
  std::vector<bool> keyed;
  size_t first_key = 0, last_key = 0;
  for (size_t k = 0; k + 1 < tx_ticks.size(); ++k) {
    keyed.push_back(latch_lines(line_at(tx.m, tx_ticks[k + 1] - 1, kLpt)).carrier);
    if (keyed.back()) {
      if (first_key == 0) first_key = k;
      last_key = k;
    }
  }
  ASSERT_GT(last_key, first_key + 1000);
  const std::vector<bool> sent_span(keyed.begin() + static_cast<long>(first_key),
                                    keyed.begin() + static_cast<long>(last_key + 1));

  // The second station runs as the first did, so its ticks and its first converter
  // measurement (where it first listens: the sound starts a quarter second later) are
  // the first one's. The sound is delayed to put its keying half-way between those
  // ticks: a reading right on an edge is a toss-up, and rightly so.
  const auto first_write = [](const SimMachine& m, auto&& wanted) {
    for (const PortWrite& w : m.ports.writes()) {
      if (w.port == kLpt && wanted(w.value)) return w.cycles;
    }
    return int64_t{-1};
  };
  const auto measures = [](uint8_t value) { return (value & 0x80) == 0; };
  const auto keys = [](uint8_t value) { return latch_lines(value).carrier; };
  const int64_t tick = timing.tick_cycles();
  const int64_t listens = first_write(tx.m, measures);
  const int64_t keyed_at = first_write(tx.m, keys);
  const int64_t heard_unshifted = listens + AudioDetector::kFileStartCycles + keyed_at;
  const int64_t pad = ((tx_ticks.front() - heard_unshifted - tick / 2) % tick + tick) % tick;
  const int64_t heard_at = heard_unshifted + pad;

  int rate = 0;
  std::vector<float> written = read_sound(sent, rate);
  ASSERT_EQ(rate, 48000);
  written.insert(written.begin(), static_cast<size_t>(pad * rate / kTimerInputHz), 0.0f);
  for (const int heard_rate : trip.heard_rates) {
    SCOPED_TRACE(heard_rate);
    const std::string heard =
        (sounds.path() / ("heard" + std::to_string(heard_rate) + ".wav")).string();
    write_sound(heard, heard_rate == rate ? written : resample(written, rate, heard_rate),
                heard_rate);
    AudioOptions rx_options = options;
    rx_options.rx_audio = heard;
    AudioStation rx(rx_options, timing);
    press(rx.m, 2.0, "F11");
    press(rx.m, sent_by + 2.0, "F11");
    rx.run(1.5, sent_by + 2.5);
    const std::vector<int64_t> rx_ticks = rx.ticks();
    ASSERT_EQ(rx_ticks.front(), tx_ticks.front());
    ASSERT_EQ(first_write(rx.m, measures), listens);
    const std::string capture = rx.m.dir.read("HELLRX1.HRX");
    // Keyed: at least half strength, as the converter reads it at the default ad_offset
    // (100 + 300 x 0.5 timer counts, less 110).
    constexpr uint8_t kHalfStrength = 140;
    std::vector<bool> captured;
    for (const char byte : capture) captured.push_back(static_cast<uint8_t>(byte) >= kHalfStrength);
    ASSERT_GT(captured.size(), sent_span.size());

    // The capture starts about the first tick after F11 (a sample the display had not
    // drawn yet when F11 came is captured too); the first keyed half-dot is read at the
    // tick half a tick after it is heard: the filter's delay is taken out.
    const auto capture_start = std::find_if(
        rx_ticks.begin(), rx_ticks.end(), [](int64_t t) { return t >= SimMachine::seconds(2.0); });
    ASSERT_NE(capture_start, rx_ticks.end());
    const auto read_at = std::min_element(rx_ticks.begin(), rx_ticks.end(),
                                          [target = heard_at + tick / 2](int64_t a, int64_t b) {
                                            return std::abs(a - target) < std::abs(b - target);
                                          });
    const auto expected_shift = static_cast<int>(read_at - capture_start);
    const int shift = best_shift(sent_span, captured, expected_shift, 10);
    const double agree = agreement(sent_span, captured, shift);
    EXPECT_GE(agree, 0.999) << "best shift " << shift;
    EXPECT_NEAR(shift, expected_shift, 1);
    RecordProperty("ticks", std::to_string(sent_span.size()));
    RecordProperty("agreement_" + std::to_string(heard_rate), std::to_string(agree));
  }
}

StationTiming mode_timing(const char* name, int16_t users_resolution = 2) {
  const HellMode& mode = *find_hell_mode(name);
  const int16_t resolution = mode.resolution != 0 ? mode.resolution : users_resolution;
  return {symbolrate_ms_for(mode.half_dots_per_second, resolution), resolution};
}

constexpr const char* kText = "CQ CQ DE TORVAK";
constexpr const char* kLongText = "CQ CQ CQ DE TORVAK TORVAK TORVAK PSE K";

INSTANTIATE_TEST_SUITE_P(
    EveryMode, ModeRoundTrip,
    testing::Values(
        // The station's own timing of old (8.163 ms: 437 ppm fast), without --mode.
        RoundTrip{nullptr, {8.163f, 2}, 1000, kText, {48000, 8000, 44100}},
        RoundTrip{"feld", mode_timing("feld"), 1000, kText, {48000}},
        RoundTrip{"feld", mode_timing("feld", 4), 1000, kText, {48000}},
        RoundTrip{"slow", mode_timing("slow"), 1000, "CQ DE TORVAK", {48000}},
        RoundTrip{"x5", mode_timing("x5"), 1000, kLongText, {48000}},
        RoundTrip{"x9", mode_timing("x9"), 1500, kLongText, {48000}},
        RoundTrip{"fsk245", mode_timing("fsk245"), 1000, kText, {48000, 8000}},
        RoundTrip{"fsk105", mode_timing("fsk105"), 1000, kText, {48000, 8000}},
        // Hell X5's timing set in Torvak.ini alone: the detector's band-pass and the
        // transmitter's edges follow the station's half-dot, expected to be Feld-Hell's.
        RoundTrip{nullptr, mode_timing("x5"), 1000, kLongText, {48000}}),
    [](const testing::TestParamInfo<RoundTrip>& test) {
      const RoundTrip& trip = test.param;
      return std::string(trip.mode != nullptr ? trip.mode : "ini") + "_resolution" +
             std::to_string(trip.timing.resolution);
    });

}  // namespace
}  // namespace torvak::test
