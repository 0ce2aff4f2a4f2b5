// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a received Feld-Hell signal keys against the station's own half-dot: the
// slant that a speed error (of the remote, or of the sound card's clock) draws into
// the raster.
//
// The keying edges lie on a grid of the remote's half-dot. Folded onto the station's
// half-dot, each edge has a phase; when the two differ by a share e, that phase moves
// by e half-dots every half-dot. The meter takes the mean phase of the rising and of
// the falling edges in every quarter second (apart, since a transmitter's pulses may
// put them off the grid in opposite directions), follows each across the window
// without jumps, and fits one straight line through them all over the last 24 s:
// its slope is the speed error. The estimate counts as steady once the line rests on
// at least 8 s of keying and its standard error is under 10 ppm.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace torvak {

class SlantMeter {
 public:
  // The station's half-dot in seconds; 0 while it is not known (nothing is measured).
  // A new value starts the measurement afresh.
  void set_half_dot(double seconds);
  // Strengths (0..1) in time order: sample n at first_s + n x period_s, on the audio's
  // own clock.
  void add(std::span<const float> strengths, double first_s, double period_s);

  // The steady estimate in ppm (+: the signal keys faster than the station), or
  // nothing. From any thread.
  std::optional<double> ppm() const;

 private:
  static constexpr int kPolarities = 2;  // rising, falling
  struct Bin {
    int64_t index = -1;  // quarter seconds since the audio started; -1: unused
    std::array<double, kPolarities> cos_sum{}, sin_sum{}, time_sum{};
    std::array<int, kPolarities> edges{};
  };
  static constexpr size_t kBins = 96;  // 24 s

  void edge(double t, int polarity);
  void close_bin();
  void estimate();

  double half_dot_s_ = 0;
  Bin open_;
  std::array<Bin, kBins> closed_{};
  size_t closed_next_ = 0;
  // Edge finding: a 0.5 crossing, confirmed once the strength passes 0.65 (or 0.35).
  bool high_ = false;
  float previous_ = 0;
  double previous_t_ = 0;
  double crossing_t_ = 0;
  std::atomic<double> ppm_{NAN};  // NaN while not steady
};

}  // namespace torvak
