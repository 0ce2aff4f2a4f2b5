// SPDX-License-Identifier: GPL-3.0-or-later
// What the received half-dots say about each column's rows: for every half-dot, how much
// more likely it is keyed than blank (a log-likelihood ratio), from the half-dots' soft
// values, the noise and the signal's level around it. A keyed half-dot with blank
// neighbours in time passes the matched filter with less of its energy than one inside
// a run, so each ratio is given for 0, 1 and 2 keyed neighbours.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "host/reader/learnt_fonts.h"

namespace torvak::reader {

enum class SoftKind {
  kEnvelope,  // matched-filter magnitudes: a blank half-dot is noise alone (Rayleigh)
  kLevel,     // a detector's grey values: two levels in Gaussian noise
};

// The noise and signal levels of a run of half-dots.
struct SoftLevels {
  double noise = 1;    // envelope: the noise's deviation in each component; level: its deviation
  double blank = 0;    // level: the blank half-dots' mean (envelope: 0)
  double keyed = 1;    // a keyed half-dot inside a run, above blank
  double share = 0.3;  // of the half-dots keyed
  // A keyed half-dot's level against `keyed` with 0, 1 and 2 keyed neighbours.
  std::array<double, 3> shape{0.7, 0.9, 1.0};
};

// Levels from the half-dots alone (a mixture of blank and keyed ones).
SoftLevels estimate_levels(std::span<const float> half_dots, SoftKind kind);

// The keyed level around each half-dot, followed over a few columns (fading), from
// how likely each half-dot is keyed: a local mixture estimate, leaning on the
// transmission's own level where few half-dots near are keyed.
std::vector<float> follow_keyed_level(std::span<const float> half_dots, SoftKind kind,
                                      const SoftLevels& levels);

// Levels from half-dots whose keying has been read (`keyed`, one per half-dot), and the
// keyed level around each half-dot, followed over a few columns for fading.
struct FollowedLevels {
  SoftLevels levels;
  std::vector<float> keyed;
};
FollowedLevels levels_of_keying(std::span<const float> half_dots, const std::vector<bool>& keyed,
                                SoftKind kind);

// A half-dot's context: whether the half-dot before it in time, itself and the one after
// are keyed (4, 2 and 1). What a half-dot holds depends on it: the edges and the
// matched filter spread a keyed half-dot's energy into its neighbours, and a second
// path (multipath) adds a delayed copy.
inline constexpr int kContexts = 8;
inline constexpr int context_of(bool before, bool keyed, bool after) {
  return (before ? 4 : 0) + (keyed ? 2 : 0) + (after ? 1 : 0);
}

struct SoftColumns {
  size_t count = 0;  // columns
  // [(column x kContexts + context) x kColumnRows + row]: how much more likely the
  // half-dot is in that context than in a blank one (context 0, always 0).
  std::vector<float> ratio;
  // Per column: how much more likely its rows are keyed at random (each half the time)
  // than all blank, which is what an unknown glyph is matched with.
  std::vector<float> random;

  const float* rows(size_t column, int context) const {
    return &ratio[(column * kContexts + static_cast<size_t>(context)) * kColumnRows];
  }
};

// Columns of the half-dots from `half_dots[0]` (row 0 of the first column) on; `keyed`
// gives the keyed level at each half-dot (empty: levels.keyed throughout). A blank
// half-dot counts as blank whatever its neighbours.
SoftColumns soft_columns(std::span<const float> half_dots, SoftKind kind, const SoftLevels& levels,
                         std::span<const float> keyed);

// Columns of the matched filter's complex values, once their keying has been read
// (`keyed`, one per value): in each context, what the values hold is measured on the
// values near (three columns either side) that were read in it, phase and all, so that
// the carrier is detected coherently, and a fade, a second path or the sender's edges
// shape each context's expectation as they shape the signal.
SoftColumns context_columns(std::span<const std::complex<float>> values,
                            const std::vector<bool>& keyed);

}  // namespace torvak::reader
