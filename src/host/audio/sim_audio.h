// SPDX-License-Identifier: GPL-3.0-or-later
// The sound devices of a headless run, as the options name them: an audio detector
// reading a sound file (in place of the simulated band as the printer port's input)
// and a transmitter writing one, both on virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio/audio_detector.h"
#include "host/audio/audio_options.h"
#include "host/audio/tx_audio_file.h"
#include "host/common/lpt_hub.h"
#include "host/sim/sim_host.h"

namespace torvak {

class SimAudio {
 public:
  // Opens what `options` name, for a station whose half-dot is `resolution` ticks;
  // nothing, with the reason in `error`, when a file cannot be read or written, or a
  // device is named (a headless run has none).
  static std::unique_ptr<SimAudio> open(const AudioOptions& options, int16_t resolution,
                                        std::string& error);

  // The detector becomes the hub's input, fed from the file on `host`'s clock; the
  // transmitter becomes one of its outputs; both read the tick rate from `pc`.
  void plug(LptHub& hub, SimHost& host, const Pc& pc);
  // At the run's end: the transmission up to `cycles` is written out. False, with the
  // reason in `error`, when the file could not be written whole.
  bool finish(int64_t cycles, std::string& error);

  AudioDetector* detector() const { return detector_.get(); }

 private:
  std::unique_ptr<AudioDetector> detector_;
  std::unique_ptr<TxAudioFile> transmitter_;
  std::string tx_path_;
};

// Feeds a file-reading detector on the simulation clock: every 0.1 s of virtual time
// it lays out the strengths up to 0.3 s ahead, until the file has ended.
void feed_on_sim_clock(SimHost& host, AudioDetector& detector, int64_t from_cycles = 0);

}  // namespace torvak
