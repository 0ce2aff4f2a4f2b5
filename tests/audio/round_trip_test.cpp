// A Feld-Hell transmission written as sound by one headless station and heard from that
// sound by another: the second station's capture agrees with the first one's keying
// tick by tick, from the file as written (48000 Hz) and resampled to 8000 and 44100 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "host/audio/sim_audio.h"
#include "host/common/lpt_hub.h"
#include "host/sim/sim_radio.h"
#include "shell/main_menu.h"
#include "sim_machine.h"
#include "station/key_script.h"

namespace torvak::test {
namespace {

constexpr uint16_t kLpt = 0x378;

// A station on the simulated PC with the sound devices `options` name plugged in, as a
// headless run plugs them.
struct AudioStation {
  explicit AudioStation(const AudioOptions& options) {
    std::string error;
    audio = SimAudio::open(options, error);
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

TEST(AudioRoundTrip, CaptureAgreesWithTheTransmittedKeyingTickByTick) {
  TempDir sounds;
  const std::string sent = (sounds.path() / "sent.wav").string();
  AudioOptions tx_options;
  tx_options.tx_audio = sent;
  AudioStation tx(tx_options);
  type_text(tx.m, 2.0, "CQ CQ DE TORVAK");
  press(tx.m, 2.6, "F2");
  press(tx.m, 9.5, "F1");
  // Half a tick later than the second station, so that the keying it hears falls
  // between its ticks (a reading right on an edge is a toss-up, and rightly so).
  tx.run(1.5 + 0.5 * kTickCycles / kTimerInputHz, 10.0);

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
  ASSERT_GT(last_key, first_key + 2000);

  int rate = 0;
  const std::vector<float> written = read_sound(sent, rate);
  ASSERT_EQ(rate, 48000);
  for (const int heard_rate : {48000, 8000, 44100}) {
    SCOPED_TRACE(heard_rate);
    const std::string heard =
        (sounds.path() / ("heard" + std::to_string(heard_rate) + ".wav")).string();
    write_sound(heard, heard_rate == rate ? written : resample(written, rate, heard_rate),
                heard_rate);
    AudioOptions rx_options;
    rx_options.rx_audio = heard;
    AudioStation rx(rx_options);
    press(rx.m, 2.0, "F11");
    press(rx.m, 12.0, "F11");
    rx.run(1.5, 12.5);
    const std::string capture = rx.m.dir.read("HELLRX1.HRX");
    ASSERT_GT(capture.size(), 4000u);
    std::vector<bool> captured;
    for (const char byte : capture) captured.push_back(static_cast<uint8_t>(byte) >= 128);

    // The capture's first byte is a tick shortly after F11; the sound reached the
    // second station a quarter second after it first listened. Over every tick from the
    // first keyed one to the last, one shift lines the two up.
    const std::vector<bool> sent_span(keyed.begin() + static_cast<long>(first_key),
                                      keyed.begin() + static_cast<long>(last_key + 1));
    const int range = static_cast<int>(captured.size());
    const int shift = best_shift(sent_span, captured, 0, range);
    const double agree = agreement(sent_span, captured, shift);
    EXPECT_GE(agree, 0.999) << "best shift " << shift;
    RecordProperty("ticks", std::to_string(sent_span.size()));
    RecordProperty("agreement_" + std::to_string(heard_rate), std::to_string(agree));
    // The transmission's first keyed tick stands where the second station heard it:
    // 2.0 s (F11) + shift ticks on its clock, against the first station's tick plus
    // the quarter second and the moment it first listened (its first tick).
    const std::vector<int64_t> rx_ticks = rx.ticks();
    const double heard_at_s = static_cast<double>(rx_ticks.front()) / kTimerInputHz + 0.25 +
                              static_cast<double>(tx_ticks[first_key]) / kTimerInputHz;
    const auto capture_start = std::find_if(
        rx_ticks.begin(), rx_ticks.end(), [](int64_t t) { return t >= SimMachine::seconds(2.0); });
    ASSERT_NE(capture_start, rx_ticks.end());
    const double captured_at_s = static_cast<double>(capture_start[shift]) / kTimerInputHz;
    EXPECT_NEAR(captured_at_s, heard_at_s, 0.006);
  }
}

}  // namespace
}  // namespace torvak::test
