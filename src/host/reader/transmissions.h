// SPDX-License-Identifier: GPL-3.0-or-later
// Where a signal is on the air: stretches of its envelope that carry clearly more power
// than the noise, a second at a time. Pauses shorter than a few seconds stay inside one
// transmission; each stretch gets half a second of margin either side.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace torvak::reader {

struct Span {
  size_t begin = 0;  // envelope indices
  size_t end = 0;
};

// What an envelope reads where no signal is.
struct Quiet {
  double level = 0;  // subtracted first: a detector's grey values' blank; 0 for an envelope
  // Noise alone's mean square (after `level`); 0: taken from the quietest blocks (blank
  // columns and silence, which on-off keying always has).
  double power = 0;
  // Two tones (FSK Hell: the keyed tone's envelope less the unkeyed one's): values on
  // either side count, and a stretch is cut where the signal is, as the two tones sound
  // all through a transmission and the silence around it reads as neither.
  bool two_tones = false;
};

// `values_per_second` envelope values a second. The times are Feld-Hell's and scale with
// another mode's half-dot.
std::vector<Span> find_transmissions(std::span<const float> envelope, double values_per_second,
                                     double half_dots_per_second, const Quiet& quiet = {});

}  // namespace torvak::reader
