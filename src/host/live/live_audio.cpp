// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_audio.h"

#include "host/live/audio_devices.h"

namespace torvak {

// Builds the sound side of a live run in two steps: open() acquires whatever the options name,
// then plug() joins it to the printer port hub. Whether reception comes from a file or a capture
// device, later calls go through detector_, a borrowed pointer into whichever member owns it. A
// failed open() returns null and destroys what it had already opened.
std::unique_ptr<LiveAudio> LiveAudio::open(const AudioOptions& options, int16_t resolution,
                                           const LiveClock& clock, std::string& error) {
  // make_unique cannot reach the private constructor.
  std::unique_ptr<LiveAudio> audio(new LiveAudio());
  audio->clock_ = &clock;
  const DetectorSettings detector = options.detector(resolution);
  if (!options.rx_audio.empty()) {
    if (names_sound_file(options.rx_audio)) {
      std::string why;
      std::unique_ptr<SoundFile> file = SoundFile::open(options.rx_audio, why);
      if (!file) {
        error = "cannot read the sound file " + options.rx_audio + ": " + why;
        return nullptr;
      }
      audio->file_detector_ = AudioDetector::from_file(std::move(file), detector);
      audio->detector_ = audio->file_detector_.get();
    } else {
      audio->capture_ = SdlCapture::open(options.rx_audio, detector, clock, error);
      if (!audio->capture_) return nullptr;
      audio->detector_ = &audio->capture_->detector();
    }
  }
  if (!options.tx_audio.empty()) {
    if (names_sound_file(options.tx_audio)) {
      error = "--tx-audio " + options.tx_audio +
              ": the window keys a playback device (\"default\" or a device's name); sound "
              "files are written by a headless run";
      return nullptr;
    }
    audio->transmitter_ =
        TxAudioLive::open(options.tx_audio, options.transmitter(resolution), clock, error);
    if (!audio->transmitter_) {
      // The right-hand side is built in full before the assignment, so the reason open() left in
      // error survives inside the longer message.
      error = "cannot open the playback device " + options.tx_audio + ": " + error +
              " (playback devices: " + quoted_audio_devices(false) + ")";
      return nullptr;
    }
  }
  return audio;
}

LiveAudio::~LiveAudio() = default;

void LiveAudio::plug(LptHub& hub, const Pc& pc) {
  if (detector_ != nullptr) {
    detector_->watch_ticks(pc);
    hub.set_input(detector_);
  }
  // Made only once the detector has its tick source and is the hub's input; a capture device needs
  // no player.
  if (file_detector_) player_ = std::make_unique<FilePlayer>(*file_detector_, *clock_);
  if (transmitter_) {
    transmitter_->watch_ticks(pc);
    hub.add_output(transmitter_.get());
  }
}

// detector_ is set only in open(), so other threads can read the pointer without a lock.
std::optional<double> LiveAudio::slant_ppm() const {
  return detector_ != nullptr ? detector_->slant_ppm() : std::nullopt;
}

}  // namespace torvak
