// What the received half-dots say about each column's rows: for every half-dot, how much
// more likely it is keyed than blank (a log-likelihood ratio), from the half-dots' soft
// values, the noise and the signal's level around it. A keyed half-dot with blank
// neighbours in time passes the matched filter with less of its energy than one inside
// a run, so each ratio is given for 0, 1 and 2 keyed neighbours.
#pragma once

#include <array>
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

struct SoftColumns {
  size_t count = 0;  // columns
  // [(column x 3 + keyed neighbours) x kColumnRows + row]
  std::vector<float> ratio;
  // Per column: how much more likely its rows are keyed at random (each half the time)
  // than all blank, which is what an unknown glyph is matched with.
  std::vector<float> random;

  const float* rows(size_t column, int neighbours) const {
    return &ratio[(column * 3 + static_cast<size_t>(neighbours)) * kColumnRows];
  }
};

// Columns of the half-dots from `half_dots[0]` (row 0 of the first column) on; `keyed`
// gives the keyed level at each half-dot (empty: levels.keyed throughout).
SoftColumns soft_columns(std::span<const float> half_dots, SoftKind kind, const SoftLevels& levels,
                         std::span<const float> keyed);

}  // namespace torvak::reader
