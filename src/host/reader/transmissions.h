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

// `values_per_second` envelope values a second; `blank_level` is subtracted first (a
// detector's grey values; 0 for an envelope). The times are Feld-Hell's and scale with
// another mode's half-dot.
std::vector<Span> find_transmissions(std::span<const float> envelope, double values_per_second,
                                     double half_dots_per_second, double blank_level = 0);

}  // namespace torvak::reader
