// SPDX-License-Identifier: GPL-3.0-or-later
// Every Hell signal in a passband read as text: the signals are found on the spectrum,
// each gets its own matched filter and reader (on threads of their own), and a signal
// that reads as the same text as a stronger one close by at the same time is that
// one's sideband and is dropped.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "host/reader/text_reader.h"

namespace torvak::reader {

struct PassbandSettings {
  ReaderSettings reader;
  double shift_hz = 0;            // two tones this far apart (FSK Hell); 0: on-off keying
  std::optional<double> tone_hz;  // read this signal only
  int threads = 0;                // 0: one for each processor
};

struct SignalLine {
  double tone_hz = 0;
  ReadLine line;
};

// In order of their start, then of tone.
std::vector<SignalLine> read_passband(std::span<const float> audio, double sample_rate,
                                      const PassbandSettings& settings);

}  // namespace torvak::reader
