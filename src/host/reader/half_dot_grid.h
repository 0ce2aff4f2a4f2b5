// SPDX-License-Identifier: GPL-3.0-or-later
// Where a transmission's half-dots lie in its envelope. Hell is a raster: a column's
// rows repeat every 14 half-dots, so folding the envelope at the column's length gives
// a sharp picture of the rows only at the sender's true speed; a sender running fast or
// slow draws slanted, and the fold at the nominal length blurs. The speed is searched
// on the fold, first over a short stretch and wide, then narrower over longer ones.
// Within the half-dot, the phase comes from the envelope's edges.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace torvak::reader {

struct HalfDotGrid {
  double start = 0;        // envelope index of half-dot 0's value
  double period = 0;       // envelope values a half-dot
  double other_start = 0;  // the start half a half-dot on, which the edges fit as well
};

// The grid of `envelope` (one transmission) for half-dots of about `nominal_period`
// envelope values, the speed within `ppm_range` of nominal.
HalfDotGrid find_half_dot_grid(std::span<const float> envelope, double nominal_period,
                               double ppm_range);

// The grid set on what was read (`keyed`, from half-dot `first` on): stretch by stretch
// of the transmission, the move within a half-dot at which the half-dots read as keyed
// hold the most of the envelope and those read as blank the least; a line through the
// moves sets the phase and the half-dot's length.
HalfDotGrid refine_grid(std::span<const float> envelope, const HalfDotGrid& grid,
                        const std::vector<bool>& keyed, long first);

// The envelope at each half-dot of the grid, from `first` on (linear interpolation).
std::vector<float> sample_half_dots(std::span<const float> envelope, const HalfDotGrid& grid,
                                    long first = 0);
std::vector<std::complex<float>> sample_half_dots(std::span<const std::complex<float>> envelope,
                                                  const HalfDotGrid& grid, long first = 0);

// Each row's mean over the half-dots (row r: half-dot k with k mod 14 = r).
std::vector<double> row_profile(std::span<const float> half_dots);

}  // namespace torvak::reader
