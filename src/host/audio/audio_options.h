// SPDX-License-Identifier: GPL-3.0-or-later
// What the host options say about sound: where received audio comes from, where the
// transmitted tone goes, and how both are made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/audio/audio_detector.h"
#include "host/audio/hell_mode.h"
#include "host/audio/tx_audio_file.h"

namespace torvak {

// The tones --tone takes.
inline constexpr double kLowestToneHz = 100;
inline constexpr double kHighestToneHz = 3500;

struct AudioOptions {
  // --rx-audio: a sound file (WAV, FLAC) or a capture device ("default" for the
  // default one); empty: no audio detector.
  std::string rx_audio;
  // --rx-ppm: the received keying runs this many ppm fast (a remote keying fast, or a
  // sound card sampling slow) and is slowed down by as much; with `rx_ppm_auto`, the
  // slant meter's reading is applied once it is steady.
  double rx_ppm = 0;
  bool rx_ppm_auto = false;
  // --afc: tune to the received signal automatically (nothing: on).
  std::optional<bool> afc;
  // --mode: the Hell mode the sound is for, and the symbol rate of the run; nothing:
  // Feld-Hell's sound, and the symbol rate of Torvak.ini.
  const HellMode* mode = nullptr;
  bool mode_save = false;          // --mode-save: Torvak.ini keeps the mode's symbol rate
  std::optional<double> tone_hz;   // --tone: the audio tone received and sent
  std::optional<double> shift_hz;  // --shift: two tones this far apart (0: on and off)
  // --tx-audio: a playback device ("default") or a WAV file; empty: no audio transmitter.
  std::string tx_audio;
  std::optional<double> tx_edge_ms;  // --tx-edge-ms: rise and fall; nothing: follow the half-dot
  int tx_rate = 48000;               // --tx-rate: samples a second of the transmitted audio

  const HellMode& hell_mode() const { return mode != nullptr ? *mode : feld_hell_mode(); }
  // The detector and the transmitter as these options make them, for a station whose
  // half-dot is `resolution` ticks.
  DetectorSettings detector(int16_t resolution) const;
  ToneSettings transmitter(int16_t resolution) const;
};

// Whether a name is a sound file's by its ending: .wav or .flac (any case).
bool sound_file_name(const std::string& value);
// Whether an --rx-audio or --tx-audio value names a sound file rather than a device:
// it ends in .wav or .flac, or names an existing file.
bool names_sound_file(const std::string& value);

}  // namespace torvak
