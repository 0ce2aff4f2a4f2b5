// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/sim_audio.h"

namespace torvak {

namespace {
constexpr int64_t kFeedPeriodCycles = kTimerInputHz / 10;
constexpr int64_t kFeedLeadCycles = 3 * kFeedPeriodCycles;
}  // namespace

std::unique_ptr<SimAudio> SimAudio::open(const AudioOptions& options, int16_t resolution,
                                         std::string& error) {
  auto audio = std::make_unique<SimAudio>();
  if (!options.rx_audio.empty()) {
    if (!names_sound_file(options.rx_audio)) {
      error = "--rx-audio " + options.rx_audio +
              ": no such sound file (a headless run reads a WAV or FLAC file; capture "
              "devices are for the window)";
      return nullptr;
    }
    std::string why;
    std::unique_ptr<SoundFile> file = SoundFile::open(options.rx_audio, why);
    if (!file) {
      error = "cannot read the sound file " + options.rx_audio + ": " + why;
      return nullptr;
    }
    audio->detector_ = AudioDetector::from_file(std::move(file), options.detector(resolution));
  }
  if (!options.tx_audio.empty()) {
    std::string why;
    audio->transmitter_ = TxAudioFile::open(options.tx_audio, options.transmitter(resolution), why);
    if (!audio->transmitter_) {
      error = "cannot write the sound file " + options.tx_audio + ": " + why;
      return nullptr;
    }
    audio->tx_path_ = options.tx_audio;
  }
  return audio;
}

void SimAudio::plug(LptHub& hub, SimHost& host, const Pc& pc) {
  if (detector_) {
    detector_->watch_ticks(pc);
    hub.set_input(detector_.get());
    feed_on_sim_clock(host, *detector_);
  }
  if (transmitter_) {
    transmitter_->watch_ticks(pc);
    hub.add_output(transmitter_.get());
  }
}

bool SimAudio::finish(int64_t cycles, std::string& error) {
  if (transmitter_ && !transmitter_->finish(cycles)) {
    error = "the sound file " + tx_path_ +
            " could not be written completely: " + transmitter_->failure();
    return false;
  }
  return true;
}

void feed_on_sim_clock(SimHost& host, AudioDetector& detector, int64_t from_cycles) {
  host.at(from_cycles, [&host, &detector, from_cycles](Pc&) {
    if (detector.pump(from_cycles + kFeedLeadCycles)) {
      feed_on_sim_clock(host, detector, from_cycles + kFeedPeriodCycles);
    }
  });
}

}  // namespace torvak
