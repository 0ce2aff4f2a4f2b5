// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated band's stations send: invented call signs in real amateur formats
// and the texts of their calls and of their overs in a contact with the station, drawn
// from a seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "host/band/sim_radio.h"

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

// The band's noise, under all of its stations.
inline constexpr double kBandNoise = 0.1;

// How a station new to the band is heard: its level, slow fading and clock error. Every
// station stays above the on/off detector's threshold (0.5) at the bottom of its fades,
// noise included, so the plainest receiver reads every call.
HellSignal band_signal(BandRandom& random);

// A call sign such as PA3XYZ, DL1AB, HB9ABC, K1AB or 9A2XY: a prefix, a digit and one to
// three letters.
std::string invent_call_sign(BandRandom& random);

// One call of station `call`: a CQ, a report or a 73 to another invented station, or a test
// text. Every text is sent within 20 s.
std::string band_call_text(BandRandom& random, std::string_view call);

// The answer of station `call` to a CQ from `their_call` ("QRZ?" when that is empty).
std::string answer_text(BandRandom& random, std::string_view call, std::string_view their_call);

// The overs of station `call` in a contact with `their_call`: the report that answers a
// call to its CQ ("UR RST 599 599 NAME ... HW?"), and the last over, a 73 that gives its
// name and town too unless `named` says the report gave them.
std::string report_text(BandRandom& random, std::string_view call, std::string_view their_call);
std::string final_text(BandRandom& random, std::string_view call, std::string_view their_call,
                       bool named);

// Who hears `text` call them: the words before its first "DE" (all of it when there is
// none) include `call`.
bool is_called_in(std::string_view text, std::string_view call);

// Whether `text` calls CQ: one of its words is CQ.
bool calls_cq(std::string_view text);

// Letters and digits (and /) with at least one of each.
bool is_call_sign(std::string_view word);

// The call sign given after the first "DE" in `text`; empty when there is none.
std::string call_after_de(std::string_view text);

}  // namespace torvak
