// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/soft_columns.h"

#include <algorithm>
#include <cmath>

#include "host/common/bessel.h"

namespace torvak::reader {

namespace {

constexpr double kCleanest = 0.12;

// How much more likely `y` is from a half-dot keyed at `level` than from a blank one.
double keyed_ratio(double y, double level, SoftKind kind, const SoftLevels& levels) {
  // However clean the signal, its half-dots vary with the keying's edges and the timing:
  // no half-dot is trusted beyond this signal-to-noise ratio.
  const double noise = std::max(levels.noise, kCleanest * levels.keyed);
  const double var = noise * noise;
  if (kind == SoftKind::kEnvelope)
    return log_bessel_i0(level * y / var) - level * level / (2 * var);
  const double d0 = y - levels.blank;
  const double d1 = d0 - level;
  return (d0 * d0 - d1 * d1) / (2 * var);
}

double softplus(double x) { return x > 30 ? x : std::log1p(std::exp(x)); }

constexpr double kMinimumNoise = 1e-9;
// Fading is followed over two columns either side, each half-dot's level estimated from
// the keyed ones there and as many as this of the transmission's own level.
constexpr size_t kFollowReach = 2 * kColumnRows;
constexpr double kFollowPrior = 1;
constexpr int kFollowRounds = 4;

}  // namespace

SoftLevels estimate_levels(std::span<const float> half_dots, SoftKind kind) {
  SoftLevels levels;
  if (half_dots.size() < 16) return levels;
  std::vector<float> sorted(half_dots.begin(), half_dots.end());
  std::sort(sorted.begin(), sorted.end());
  const auto quantile = [&sorted](double q) {
    return static_cast<double>(
        sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]);
  };
  // Start from blank half-dots in the lower half and keyed ones at the top.
  if (kind == SoftKind::kEnvelope) {
    levels.noise = std::max(kMinimumNoise, quantile(0.3) / std::sqrt(-2 * std::log(0.7)));
    levels.keyed = std::max(quantile(0.97), 2 * levels.noise);
  } else {
    levels.blank = quantile(0.3);
    levels.keyed = std::max(quantile(0.97) - levels.blank, 1e-6);
    levels.noise = std::max(levels.keyed / 4, kMinimumNoise);
  }
  levels.share = 0.3;
  // Expectation-maximisation of the two-level mixture.
  for (int round = 0; round < 30; ++round) {
    const double prior = std::log(levels.share / (1 - levels.share));
    double keyed_weight = 0, keyed_sum = 0, keyed_square = 0;
    double blank_weight = 0, blank_sum = 0, blank_square = 0;
    for (const float value : half_dots) {
      const double y = value;
      const double p = 1 / (1 + std::exp(-(keyed_ratio(y, levels.keyed, kind, levels) + prior)));
      keyed_weight += p;
      keyed_sum += p * y;
      keyed_square += p * y * y;
      blank_weight += 1 - p;
      blank_sum += (1 - p) * y;
      blank_square += (1 - p) * y * y;
    }
    const double n = static_cast<double>(half_dots.size());
    levels.share = std::clamp(keyed_weight / n, 0.01, 0.9);
    if (kind == SoftKind::kEnvelope) {
      const double var = std::max(blank_square / (2 * std::max(blank_weight, 1e-9)),
                                  kMinimumNoise * kMinimumNoise);
      levels.noise = std::sqrt(var);
      levels.keyed =
          std::sqrt(std::max(keyed_square / std::max(keyed_weight, 1e-9) - 2 * var, 0.25 * var));
    } else {
      const double blank = blank_sum / std::max(blank_weight, 1e-9);
      const double keyed = keyed_sum / std::max(keyed_weight, 1e-9);
      const double var = (blank_square - 2 * blank * blank_sum + blank * blank * blank_weight +
                          keyed_square - 2 * keyed * keyed_sum + keyed * keyed * keyed_weight) /
                         n;
      levels.blank = blank;
      levels.keyed = std::max(keyed - blank, 1e-6);
      levels.noise = std::max(std::sqrt(std::max(var, 0.0)), kMinimumNoise);
    }
  }
  // The mixture's keyed level is an average over runs and their ends.
  levels.keyed /= 0.9;
  return levels;
}

std::vector<float> follow_keyed_level(std::span<const float> half_dots, SoftKind kind,
                                      const SoftLevels& levels) {
  const size_t n = half_dots.size();
  const double prior = std::log(levels.share / (1 - levels.share));
  const double var = levels.noise * levels.noise;
  const double floor = kind == SoftKind::kEnvelope ? 2 * levels.noise : levels.noise;
  // Start from the strongest few half-dots near each (a tenth of them), which are keyed
  // wherever a glyph is near, however deep the fade.
  std::vector<float> keyed(n);
  std::vector<float> window;
  for (size_t k = 0; k < n; ++k) {
    const size_t from = k > kFollowReach ? k - kFollowReach : 0;
    const size_t to = std::min(n, k + kFollowReach + 1);
    window.assign(half_dots.begin() + static_cast<ptrdiff_t>(from),
                  half_dots.begin() + static_cast<ptrdiff_t>(to));
    const auto top =
        window.begin() + static_cast<ptrdiff_t>(0.9 * static_cast<double>(window.size() - 1));
    std::nth_element(window.begin(), top, window.end());
    const double y = *top - (kind == SoftKind::kEnvelope ? 0.0 : levels.blank);
    keyed[k] = static_cast<float>(std::max(y, floor));
  }
  // Then a local mixture estimate, the start counting as a few keyed half-dots.
  const std::vector<float> start = keyed;
  std::vector<double> weight(n + 1), value(n + 1);
  for (int round = 0; round < kFollowRounds; ++round) {
    for (size_t k = 0; k < n; ++k) {
      const double y = half_dots[k];
      const double p = 1 / (1 + std::exp(-(keyed_ratio(y, 0.9 * keyed[k], kind, levels) + prior)));
      weight[k + 1] = weight[k] + p;
      value[k + 1] =
          value[k] + p * (kind == SoftKind::kEnvelope ? y * y - 2 * var : y - levels.blank);
    }
    for (size_t k = 0; k < n; ++k) {
      const size_t from = k > kFollowReach ? k - kFollowReach : 0;
      const size_t to = std::min(n, k + kFollowReach + 1);
      const double own = kind == SoftKind::kEnvelope ? double{start[k]} * start[k] : start[k];
      const double s = (value[to] - value[from] + kFollowPrior * own) /
                       (weight[to] - weight[from] + kFollowPrior);
      const double level = kind == SoftKind::kEnvelope ? std::sqrt(std::max(s, 0.0)) : s;
      keyed[k] = static_cast<float>(std::max(level / 0.9, floor));
    }
  }
  return keyed;
}

FollowedLevels levels_of_keying(std::span<const float> half_dots, const std::vector<bool>& keyed,
                                SoftKind kind) {
  FollowedLevels out;
  SoftLevels& levels = out.levels;
  const size_t n = std::min(half_dots.size(), keyed.size());
  const auto neighbours = [&](size_t k) {
    return (k > 0 && keyed[k - 1] ? 1 : 0) + (k + 1 < n && keyed[k + 1] ? 1 : 0);
  };
  // Blank half-dots: the noise (and for grey values the blank level).
  double blank_n = 0, blank_sum = 0, blank_square = 0;
  for (size_t k = 0; k < n; ++k) {
    if (keyed[k]) continue;
    blank_n += 1;
    blank_sum += half_dots[k];
    blank_square += double{half_dots[k]} * half_dots[k];
  }
  if (blank_n < 16) return {estimate_levels(half_dots, kind), {}};
  if (kind == SoftKind::kEnvelope) {
    levels.noise = std::max(std::sqrt(blank_square / (2 * blank_n)), kMinimumNoise);
  } else {
    levels.blank = blank_sum / blank_n;
    levels.noise =
        std::max(std::sqrt(std::max(blank_square / blank_n - levels.blank * levels.blank, 0.0)),
                 kMinimumNoise);
  }
  const double var = levels.noise * levels.noise;
  // A keyed half-dot's strength: its amplitude's square (envelope, less the noise's
  // share) or its level above blank.
  const auto strength = [&](size_t k) {
    const double y = half_dots[k];
    return kind == SoftKind::kEnvelope ? y * y - 2 * var : y - levels.blank;
  };
  const auto level_of = [&](double s) {
    return kind == SoftKind::kEnvelope ? std::sqrt(std::max(s, 0.0)) : std::max(s, 0.0);
  };
  std::array<double, 3> class_sum{}, class_n{};
  for (size_t k = 0; k < n; ++k) {
    if (!keyed[k]) continue;
    const auto c = static_cast<size_t>(neighbours(k));
    class_sum[c] += strength(k);
    class_n[c] += 1;
  }
  if (class_n[2] + class_n[1] < 16) return {estimate_levels(half_dots, kind), {}};
  const double inner = class_n[2] > 8 ? level_of(class_sum[2] / class_n[2])
                                      : level_of(class_sum[1] / class_n[1]) / 0.9;
  levels.keyed = std::max(inner, 1e-6);
  for (size_t c = 0; c < 2; ++c) {
    levels.shape[c] = class_n[c] > 8
                          ? std::clamp(level_of(class_sum[c] / class_n[c]) / levels.keyed, 0.3, 1.2)
                          : (c == 0 ? 0.7 : 0.9);
  }
  levels.shape[2] = 1.0;
  double keyed_count = 0;
  for (size_t k = 0; k < n; ++k) keyed_count += keyed[k] ? 1 : 0;
  levels.share = std::clamp(keyed_count / static_cast<double>(n), 0.01, 0.9);
  // The keyed level followed through the keyed half-dots nearby, each counted at its
  // class's strength; where few are near, the transmission's level counts as well.
  constexpr ptrdiff_t kReach = 3 * kColumnRows;
  std::vector<double> weight(n + 1, 0.0), value(n + 1, 0.0);
  for (size_t k = 0; k < n; ++k) {
    double w = 0, v = 0;
    if (keyed[k]) {
      const double shape = levels.shape[static_cast<size_t>(neighbours(k))];
      w = 1;
      v = kind == SoftKind::kEnvelope ? strength(k) / (shape * shape) : strength(k) / shape;
    }
    weight[k + 1] = weight[k] + w;
    value[k + 1] = value[k] + v;
  }
  const double global = kind == SoftKind::kEnvelope ? levels.keyed * levels.keyed : levels.keyed;
  constexpr double kGlobalWeight = 1;
  out.keyed.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const auto from =
        static_cast<size_t>(std::max<ptrdiff_t>(0, static_cast<ptrdiff_t>(k) - kReach));
    const size_t to = std::min(n, k + static_cast<size_t>(kReach) + 1);
    const double w = weight[to] - weight[from];
    const double v = value[to] - value[from];
    const double level = level_of((v + kGlobalWeight * global) / (w + kGlobalWeight));
    out.keyed[k] = static_cast<float>(std::max(level, 0.2 * levels.keyed));
  }
  return out;
}

SoftColumns soft_columns(std::span<const float> half_dots, SoftKind kind, const SoftLevels& levels,
                         std::span<const float> keyed) {
  SoftColumns out;
  out.count = half_dots.size() / kColumnRows;
  out.ratio.assign(out.count * kContexts * kColumnRows, 0.0f);
  out.random.resize(out.count);
  for (size_t c = 0; c < out.count; ++c) {
    double random = 0;
    for (int r = 0; r < kColumnRows; ++r) {
      const size_t k = c * kColumnRows + static_cast<size_t>(r);
      const double y = half_dots[k];
      const double level = keyed.empty() ? levels.keyed : keyed[k];
      for (int neighbours = 0; neighbours < 3; ++neighbours) {
        const double ratio =
            keyed_ratio(y, level * levels.shape[static_cast<size_t>(neighbours)], kind, levels);
        const auto at = [&](int context) -> float& {
          return out.ratio[(c * kContexts + static_cast<size_t>(context)) * kColumnRows +
                           static_cast<size_t>(r)];
        };
        // One keyed neighbour: either side.
        at(context_of(neighbours == 2, true, neighbours >= 1)) = static_cast<float>(ratio);
        if (neighbours == 1) at(context_of(true, true, false)) = static_cast<float>(ratio);
        if (neighbours == 1) random += softplus(ratio) - std::log(2.0);
      }
    }
    out.random[c] = static_cast<float>(random);
  }
  return out;
}

SoftColumns context_columns(std::span<const std::complex<float>> values,
                            const std::vector<bool>& keyed) {
  using Complex = std::complex<double>;
  SoftColumns out;
  const size_t n = std::min(values.size(), keyed.size());
  out.count = n / kColumnRows;
  out.ratio.assign(out.count * kContexts * kColumnRows, 0.0f);
  out.random.assign(out.count, 0.0f);
  if (out.count == 0) return out;
  const auto context_at = [&](size_t k) {
    return context_of(k > 0 && keyed[k - 1], keyed[k], k + 1 < n && keyed[k + 1]);
  };
  // The noise: blank half-dots with blank neighbours.
  double noise_sum = 0, noise_n = 0;
  for (size_t k = 0; k < n; ++k) {
    if (context_at(k) != 0) continue;
    noise_sum += std::norm(Complex(values[k]));
    noise_n += 1;
  }
  const double floor_var = 1e-18;
  double var = noise_n > 0 ? std::max(noise_sum / (2 * noise_n), floor_var) : floor_var;
  // Running sums of each context's values and counts, and of all keyed ones.
  std::vector<std::array<Complex, kContexts>> sums(n + 1);
  std::vector<std::array<double, kContexts>> counts(n + 1);
  for (size_t k = 0; k < n; ++k) {
    sums[k + 1] = sums[k];
    counts[k + 1] = counts[k];
    const auto c = static_cast<size_t>(context_at(k));
    sums[k + 1][c] += Complex(values[k]);
    counts[k + 1][c] += 1;
  }
  constexpr size_t kReach = 3 * kColumnRows;
  const auto window = [&](size_t k) {
    return std::pair<size_t, size_t>(k > kReach ? k - kReach : 0, std::min(n, k + kReach + 1));
  };
  // The carrier near each half-dot: the mean of the keyed values near (its own left out,
  // so that its noise does not line up with itself).
  std::vector<Complex> carrier(n);
  for (size_t k = 0; k < n; ++k) {
    const auto [from, to] = window(k);
    Complex sum{};
    double count = 0;
    for (int c = 2; c < kContexts; ++c) {
      if ((c & 2) == 0) continue;
      sum += sums[to][static_cast<size_t>(c)] - sums[from][static_cast<size_t>(c)];
      count += counts[to][static_cast<size_t>(c)] - counts[from][static_cast<size_t>(c)];
    }
    if (keyed[k]) {
      sum -= Complex(values[k]);
      count -= 1;
    }
    carrier[k] = count > 0 ? sum / count : Complex{};
  }
  // Each context against the carrier, over the whole transmission.
  std::array<Complex, kContexts> shape{};
  std::array<double, kContexts> power{};
  for (size_t k = 0; k < n; ++k) {
    const auto c = static_cast<size_t>(context_at(k));
    shape[c] += Complex(values[k]) * std::conj(carrier[k]);
    power[c] += std::norm(carrier[k]);
  }
  for (size_t c = 0; c < shape.size(); ++c)
    shape[c] = power[c] > 0 ? shape[c] / power[c] : Complex{};
  // Near each half-dot, each context's mean: what was read in it nearby, and as many
  // values again of the carrier there in the context's shape.
  constexpr double kShapeWeight = 12;
  for (size_t k = 0; k < out.count * kColumnRows; ++k) {
    const auto [from, to] = window(k);
    const auto own = static_cast<size_t>(context_at(k));
    const Complex y(values[k]);
    const size_t column = k / kColumnRows;
    const size_t row = k % kColumnRows;
    // However clean, no half-dot is trusted beyond this ratio to the carrier near it.
    const double v = std::max(var, kCleanest * kCleanest * std::norm(carrier[k]));
    double random = 0;
    for (int c = 1; c < kContexts; ++c) {
      const auto i = static_cast<size_t>(c);
      Complex sum = sums[to][i] - sums[from][i];
      double count = counts[to][i] - counts[from][i];
      if (i == own) {
        sum -= y;
        count -= 1;
      }
      const Complex mean = (sum + kShapeWeight * shape[i] * carrier[k]) / (count + kShapeWeight);
      const double ratio = (std::norm(y) - std::norm(y - mean)) / (2 * v);
      out.ratio[(column * kContexts + i) * kColumnRows + row] = static_cast<float>(ratio);
      if (c == context_of(true, true, false)) random = softplus(ratio) - std::log(2.0);
    }
    out.random[column] += static_cast<float>(random);
  }
  return out;
}

}  // namespace torvak::reader
