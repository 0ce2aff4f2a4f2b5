#include "host/reader/transmissions.h"

#include <algorithm>
#include <cmath>

namespace torvak::reader {

namespace {

constexpr double kBlockSeconds = 0.05;
constexpr double kWindowSeconds = 3.0;
constexpr double kJoinSeconds = 3.0;
constexpr double kShortestSeconds = 1.0;
constexpr double kMarginSeconds = 0.5;
// Three seconds' mean power this far above the noise's is a signal: the noise's own
// varies by about 4 % at the matched filter's bandwidth.
constexpr double kOnAir = 1.15;
// The fifth of the blocks with the least power are mostly noise alone (blank columns,
// silence); a block of noise alone holds about a dozen independent values, and the
// lowest fifth of those lies below 0.78 of their mean.
constexpr double kQuietShare = 0.2;
constexpr double kQuietOfMean = 0.78;

}  // namespace

std::vector<Span> find_transmissions(std::span<const float> envelope, double values_per_second,
                                     double blank_level) {
  std::vector<Span> spans;
  const auto block = std::max<size_t>(1, static_cast<size_t>(kBlockSeconds * values_per_second));
  const size_t blocks = envelope.size() / block;
  if (blocks < 4) return spans;
  std::vector<double> power(blocks, 0.0);
  for (size_t b = 0; b < blocks; ++b) {
    double sum = 0;
    for (size_t i = b * block; i < (b + 1) * block; ++i) {
      const double y = std::max(0.0, double{envelope[i]} - blank_level);
      sum += y * y;
    }
    power[b] = sum / static_cast<double>(block);
  }
  std::vector<double> sorted = power;
  const auto quiet =
      sorted.begin() + static_cast<ptrdiff_t>(kQuietShare * static_cast<double>(sorted.size()));
  std::nth_element(sorted.begin(), quiet, sorted.end());
  const double noise = *quiet / kQuietOfMean;
  const auto window = std::max<size_t>(1, static_cast<size_t>(kWindowSeconds / kBlockSeconds));
  std::vector<double> sums(blocks + 1, 0.0);
  for (size_t b = 0; b < blocks; ++b) sums[b + 1] = sums[b] + power[b];
  std::vector<bool> on(blocks, false);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t from = b >= window / 2 ? b - window / 2 : 0;
    const size_t to = std::min(blocks, from + window);
    const double mean = (sums[to] - sums[from]) / static_cast<double>(to - from);
    on[b] = mean > kOnAir * noise;
  }
  const auto join = static_cast<size_t>(kJoinSeconds / kBlockSeconds);
  const auto shortest = static_cast<size_t>(kShortestSeconds / kBlockSeconds);
  const auto margin = static_cast<size_t>(kMarginSeconds / kBlockSeconds);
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
      while (next < blocks && !on[next] && next - end < join) ++next;
      if (next < blocks && on[next]) {
        end = next;
        continue;
      }
      break;
    }
    if (end - b >= shortest) {
      const size_t from = b >= margin ? b - margin : 0;
      const size_t to = std::min(blocks, end + margin);
      spans.push_back({from * block, to == blocks ? envelope.size() : to * block});
    }
    b = end;
  }
  return spans;
}

}  // namespace torvak::reader
