// What the host options say about sound: where received audio comes from, where the
// transmitted tone goes, and how both are made.
#pragma once

#include <optional>
#include <string>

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
  double tone_hz = 1000;  // --tone: the audio tone received and sent
  // --tx-audio: a playback device ("default") or a WAV file; empty: no audio transmitter.
  std::string tx_audio;
  double tx_edge_ms = 4;  // --tx-edge-ms: raised-cosine rise and fall time
  int tx_rate = 48000;    // --tx-rate: samples a second of the transmitted audio
};

// Whether an --rx-audio or --tx-audio value names a sound file rather than a device:
// it ends in .wav or .flac (any case), or names an existing file.
bool names_sound_file(const std::string& value);

}  // namespace torvak
