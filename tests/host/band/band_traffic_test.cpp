// SPDX-License-Identifier: GPL-3.0-or-later
// The band's call signs and texts: amateur formats, the station's font, calls that fit
// between two calls, and the call sign an answer takes from a CQ.
#include "host/band/band_traffic.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "host/band/sim_radio.h"
#include "platform/timer_clock.h"

namespace torvak {
namespace {

TEST(BandTraffic, CallSignsHaveAmateurFormatsAndRarelyRepeat) {
  BandRandom random(3);
  // A one- or two-character prefix, one digit, one to three letters.
  const std::regex format("([A-Z]{1,2}|[A-Z][0-9]|[0-9][A-Z])[0-9][A-Z]{1,3}");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string call = invent_call_sign(random);
    EXPECT_TRUE(std::regex_match(call, format)) << call;
    EXPECT_TRUE(is_call_sign(call)) << call;
    seen.insert(call);
  }
  EXPECT_GT(seen.size(), 1900u);
}

TEST(BandTraffic, EveryCallIsInTheFontAndOverWithinTwentySeconds) {
  SimRadio radio;
  const GlyphTable& font = radio.font();
  std::set<std::string> kinds;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    BandRandom random(seed);
    for (int i = 0; i < 25; ++i) {
      const std::string text = band_call_text(random, invent_call_sign(random));
      for (const char c : text) {
        EXPECT_TRUE(c == ' ' || font.slot[static_cast<uint8_t>(c)][0] != 0) << text;
      }
      // The slowest station of the band: 200 ppm slow.
      const auto start = static_cast<int64_t>(seed * 1000);
      const int64_t end = radio.send_hell(start, {.speed_error_ppm = -200}, text);
      EXPECT_LT(end - start, 20 * kTimerInputHz) << text;
      for (const char* kind : {"CQ", " UR ", "73", "QUICK BROWN FOX", "RYRY"}) {
        if (text.find(kind) != std::string::npos) kinds.insert(kind);
      }
    }
  }
  EXPECT_EQ(kinds.size(), 5u);  // CQ calls, reports, a 73, test texts
}

TEST(BandTraffic, TheCallSignAfterDe) {
  const std::pair<const char*, const char*> cases[] = {
      {"CQ CQ DE PA0ABC PA0ABC K", "PA0ABC"},
      {"CQ DE HB9XYZ/P K", "HB9XYZ/P"},
      {"CQ CQ DE DE PA0ABC", "PA0ABC"},  // a DE sent twice
      {"CQ CQ CQ K", ""},
      {"CQ DE", ""},
      {"CQ DE TORVAK K", ""},  // no digit: a name, not a call sign
      {"CQ DE PA0#X K", ""},
      {"", ""},
  };
  for (const auto& [text, call] : cases) EXPECT_EQ(call_after_de(text), call) << text;
}

}  // namespace
}  // namespace torvak
