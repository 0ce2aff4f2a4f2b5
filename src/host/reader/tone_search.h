// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the Hell signals in a passband. An on-off keyed tone has a strong line at its
// carrier in the long-term spectrum; its keying adds weaker lines at multiples of the
// column rate either side. Each stretch of the audio is searched on its own averaged
// spectrum, so that a short transmission in a long file still stands out, and a line
// that lies on the column-rate comb of a much stronger one is taken as its sideband.
// Two tones (FSK Hell) are searched as pairs of lines the shift apart.
#pragma once

#include <span>
#include <vector>

namespace torvak::reader {

struct FoundTone {
  double hz = 0;     // with two tones, the middle between them
  double power = 0;  // the line's power at its strongest (full-scale sine: about 1e5)
};

struct ToneSearch {
  double half_dots_per_second = 245;
  double shift_hz = 0;
  double lowest_hz = 150;
  double highest_hz = 3600;
};

std::vector<FoundTone> find_tones(std::span<const float> audio, double sample_rate,
                                  const ToneSearch& search);

}  // namespace torvak::reader
