// SPDX-License-Identifier: GPL-3.0-or-later
// The one source of chance in a session: a 64-bit Mersenne twister from the session's
// seed, with the ranges taken from its raw output (the standard distributions differ
// between libraries, and a seed must give the same session everywhere).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

namespace torvak::sessions {

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}

  // lo..hi, both included.
  int64_t between(int64_t lo, int64_t hi) {
    const auto span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(span == 0 ? engine_() : engine_() % span);
  }
  // lo up to hi.
  double real(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }
  bool chance(double p) { return real(0.0, 1.0) < p; }
  template <typename T>
  T pick(std::initializer_list<T> items) {
    return items.begin()[between(0, static_cast<int64_t>(items.size()) - 1)];
  }
  // An index, each with its weight.
  int weighted(std::initializer_list<double> weights) {
    double total = 0.0;
    for (const double w : weights) total += w;
    double x = real(0.0, total);
    int index = 0;
    for (const double w : weights) {
      if (x < w) return index;
      x -= w;
      ++index;
    }
    return index - 1;
  }
  uint64_t next() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace torvak::sessions
