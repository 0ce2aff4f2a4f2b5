// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated band's stations send: invented call signs in real amateur formats
// and the texts of their calls, drawn from a seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace torvak {

// Seeded draws for the band. The engine is the standard's exactly specified one; the
// draws from it are our own, since the library's distributions differ between
// implementations and a seed must give the same band everywhere.
class BandRandom {
 public:
  explicit BandRandom(uint64_t seed) : engine_(seed) {}
  double uniform(double low, double high);  // [low, high)
  size_t below(size_t count);               // 0 .. count - 1
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

// A call sign such as PA3XYZ, DL1AB, HB9ABC, K1AB or 9A2XY: a prefix, a digit and one to
// three letters.
std::string invent_call_sign(BandRandom& random);

// One call of station `call`: a CQ, a report or a 73 to another invented station, or a test
// text. Every text is sent within 20 s.
std::string band_call_text(BandRandom& random, std::string_view call);

// The answer of station `call` to a CQ from `their_call` ("QRZ?" when that is empty).
std::string answer_text(BandRandom& random, std::string_view call, std::string_view their_call);

// Letters and digits (and /) with at least one of each.
bool is_call_sign(std::string_view word);

// The call sign given after the first "DE" in `text`; empty when there is none.
std::string call_after_de(std::string_view text);

}  // namespace torvak
