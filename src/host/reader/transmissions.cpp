// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/transmissions.h"

#include <algorithm>
#include <cmath>

namespace torvak::reader {

namespace {

constexpr double kFeldHalfDots = 245;  // a second
constexpr double kBlockSeconds = 0.05;
constexpr double kWindowSeconds = 3.0;
constexpr double kJoinSeconds = 3.0;
constexpr double kShortestSeconds = 1.0;
constexpr double kMarginSeconds = 0.5;
constexpr double kEdgeSeconds = 0.25;
// Three seconds' mean power this far above the noise's is a signal: the noise's own
// varies by about 4 % at the matched filter's bandwidth.
constexpr double kOnAir = 1.15;
// The fifth of the blocks with the least power are mostly noise alone (blank columns,
// silence); a block of noise alone holds about a dozen independent values, and the
// lowest fifth of those lies below 0.78 of their mean.
constexpr double kQuietShare = 0.2;
// Inside a stretch, a second's mean power below this for two seconds or more (so three
// seconds without keying) parts two transmissions: each sender keys on its own grid.
constexpr double kPauseWindowSeconds = 1.0;
constexpr double kPauseSeconds = 2.0;
constexpr double kPaused = 1.1;
constexpr double kQuietOfMean = 0.78;

}  // namespace

std::vector<Span> find_transmissions(std::span<const float> envelope, double values_per_second,
                                     double half_dots_per_second, const Quiet& quiet) {
  const bool margins = !quiet.two_tones;
  std::vector<Span> spans;
  // Seconds of Feld-Hell in envelope values.
  const double per_second = values_per_second * kFeldHalfDots / half_dots_per_second;
  const auto block = std::max<size_t>(1, static_cast<size_t>(kBlockSeconds * per_second));
  const size_t blocks = envelope.size() / block;
  if (blocks < 4) return spans;
  std::vector<double> power(blocks, 0.0);
  for (size_t b = 0; b < blocks; ++b) {
    double sum = 0;
    for (size_t i = b * block; i < (b + 1) * block; ++i) {
      const double above = double{envelope[i]} - quiet.level;
      const double y = margins ? std::max(0.0, above) : above;
      sum += y * y;
    }
    power[b] = sum / static_cast<double>(block);
  }
  std::vector<double> sorted = power;
  const auto quietest =
      sorted.begin() + static_cast<ptrdiff_t>(kQuietShare * static_cast<double>(sorted.size()));
  std::nth_element(sorted.begin(), quietest, sorted.end());
  const double noise = quiet.power > 0 ? quiet.power : *quietest / kQuietOfMean;
  std::vector<double> sums(blocks + 1, 0.0);
  for (size_t b = 0; b < blocks; ++b) sums[b + 1] = sums[b] + power[b];
  const auto mean_around = [&](size_t b, double seconds) {
    const auto window = std::max<size_t>(1, static_cast<size_t>(seconds / kBlockSeconds));
    const size_t from = b >= window / 2 ? b - window / 2 : 0;
    const size_t to = std::min(blocks, from + window);
    return (sums[to] - sums[from]) / static_cast<double>(to - from);
  };
  std::vector<bool> on(blocks, false);
  for (size_t b = 0; b < blocks; ++b) on[b] = mean_around(b, kWindowSeconds) > kOnAir * noise;
  // Pauses part what the long window joins.
  const auto pause = static_cast<size_t>(kPauseSeconds / kBlockSeconds);
  std::vector<bool> paused(blocks, false);
  for (size_t b = 0; b < blocks;) {
    if (mean_around(b, kPauseWindowSeconds) >= kPaused * noise) {
      ++b;
      continue;
    }
    size_t end = b;
    while (end < blocks && mean_around(end, kPauseWindowSeconds) < kPaused * noise) ++end;
    if (end - b >= pause) {
      for (size_t i = b; i < end; ++i) {
        on[i] = false;
        paused[i] = true;
      }
    }
    b = end;
  }
  const auto join = static_cast<size_t>(kJoinSeconds / kBlockSeconds);
  const auto shortest = static_cast<size_t>(kShortestSeconds / kBlockSeconds);
  const auto margin = margins ? static_cast<size_t>(kMarginSeconds / kBlockSeconds) : 0;
  for (size_t b = 0; b < blocks;) {
    if (!on[b]) {
      ++b;
      continue;
    }
    size_t end = b;
    while (end < blocks) {
      if (on[end]) {
        ++end;
        continue;
      }
      size_t next = end;
      while (next < blocks && !on[next] && !paused[next] && next - end < join) ++next;
      if (next < blocks && on[next]) {
        end = next;
        continue;
      }
      break;
    }
    // A stretch whose mean power is no more than the noise's holds no signal.
    size_t first = b, last = end;
    if (!margins) {
      // Cut to where the signal is, a quarter second at a time.
      while (first < last && mean_around(first, kEdgeSeconds) < kOnAir * noise) ++first;
      while (last > first && mean_around(last - 1, kEdgeSeconds) < kOnAir * noise) --last;
    }
    if (last - first >= shortest &&
        (sums[last] - sums[first]) / static_cast<double>(last - first) > kOnAir * noise) {
      const size_t from = first >= margin ? first - margin : 0;
      const size_t to = std::min(blocks, last + margin);
      spans.push_back({from * block, to == blocks ? envelope.size() : to * block});
    }
    b = end;
  }
  return spans;
}

}  // namespace torvak::reader
