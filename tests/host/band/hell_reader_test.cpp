// SPDX-License-Identifier: GPL-3.0-or-later
// Reading Feld-Hell off a carrier's keying: the station's own transmitter at every
// resolution and through the whole font, and keying with idle columns, a clock error,
// pauses and carrier that is no glyph.
#include "host/band/hell_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/common/hell_rates.h"
#include "support/engine_rig.h"

namespace torvak::test {
namespace {

// The carrier edges of the station's Hell transmitter sending `text`.
std::vector<KeyEdge> own_keying(const char* text, int16_t resolution) {
  EngineRig rig;
  rig.start(resolution);
  rig.set_text(text);
  rig.switch_mode(TxMode::kHell);
  const int64_t ticks_per_symbol = 2 * resolution;
  rig.run_ticks(ticks_per_symbol * (7 + 49 * static_cast<int64_t>(std::strlen(text)) + 14));
  rig.switch_mode(TxMode::kReceive);
  std::vector<KeyEdge> edges;
  bool carrier = false;
  for (const PortWrite& w : rig.m.ports.to_port(kLpt)) {
    const bool now = w.value == lpt_carrier_byte;
    if (now != carrier) edges.push_back({w.cycles, now});
    carrier = now;
  }
  return edges;
}

TEST(HellReader, ReadsTheStationsOwnTransmitter) {
  GlyphTable font;
  build_glyph_table(font);
  std::string every_glyph;
  for (int code = 33; code < 256; ++code) {
    if (font.slot[code][0] != 0) every_glyph += static_cast<char>(code);
  }
  ASSERT_EQ(every_glyph.size(), 66u);
  struct Case {
    std::string text;
    int16_t resolution;
    std::string read;
  };
  const Case cases[] = {
      {"CQ CQ DE PA0ABC PA0ABC K", 1, "CQ CQ DE PA0ABC PA0ABC K"},
      {"CQ CQ DE PA0ABC PA0ABC K", 2, "CQ CQ DE PA0ABC PA0ABC K"},
      {"CQ CQ DE PA0ABC PA0ABC K", 3, "CQ CQ DE PA0ABC PA0ABC K"},
      {"CQ CQ DE PA0ABC PA0ABC K", 4, "CQ CQ DE PA0ABC PA0ABC K"},
      {every_glyph.substr(0, 33), 2, every_glyph.substr(0, 33)},
      {every_glyph.substr(33), 2, every_glyph.substr(33)},
      {"  RYRY   73  ", 2, "RYRY 73"},  // blanks around and between words count once
  };
  const HellReader reader(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at resolution " + std::to_string(c.resolution));
    EXPECT_EQ(reader.read(own_keying(c.text.c_str(), c.resolution)), c.read);
  }
}

// Keying of `pieces` at `half_dot_cycles`: each character as its glyph and gap; '~' is one
// idle column, '`' two seconds and three half-dots of silence, '\t' a second of carrier.
std::vector<KeyEdge> keying_of(const GlyphTable& font, const std::string& pieces,
                               double half_dot_cycles) {
  std::vector<bool> half_dots;
  const auto add = [&half_dots](const char* digits) {
    for (const char* d = digits; *d >= '0' && *d <= '3'; ++d) {
      half_dots.push_back(((*d - '0') & 2) != 0);
      half_dots.push_back(((*d - '0') & 1) != 0);
    }
  };
  const auto seconds_of = [half_dot_cycles](double s) {
    return static_cast<size_t>(s * kTimerInputHz / half_dot_cycles);
  };
  for (const char c : pieces) {
    if (c == '~') {
      add(font.slot[0]);
    } else if (c == '`') {
      half_dots.insert(half_dots.end(), seconds_of(2.0) + 3, false);
    } else if (c == '\t') {
      half_dots.insert(half_dots.end(), seconds_of(1.0), true);
    } else {
      add(font.slot[static_cast<uint8_t>(c)]);
      add(font.slot[1]);
    }
  }
  half_dots.push_back(false);
  std::vector<KeyEdge> edges;
  bool carrier = false;
  for (size_t i = 0; i < half_dots.size(); ++i) {
    if (half_dots[i] == carrier) continue;
    carrier = half_dots[i];
    edges.push_back({1000 + std::llround(static_cast<double>(i) * half_dot_cycles), carrier});
  }
  return edges;
}

TEST(HellReader, FindsWordsAndTheSpeedInTheKeying) {
  GlyphTable font;
  build_glyph_table(font);
  const HellReader reader(font);
  struct Case {
    const char* pieces;
    double speed_error_ppm;
    const char* read;
  };
  const Case cases[] = {
      {"CQ~~~~DE", 0, "CQDE"},  // a slow typist's idle columns inside a word
      {"CQ~~~~~DE", 0, "CQ DE"},
      {"CQ CQ DE PA3XYZ PA3XYZ PA3XYZ K", 2000, "CQ CQ DE PA3XYZ PA3XYZ PA3XYZ K"},
      {"CQ CQ DE PA3XYZ PA3XYZ PA3XYZ K", -2000, "CQ CQ DE PA3XYZ PA3XYZ PA3XYZ K"},
      {"THE QUICK`BROWN FOX", 150, "THE QUICK BROWN FOX"},  // a new grid after a pause
      {"CQ\tK", 0, "CQ K"},                                 // a tune carrier is no glyph
      {"\t", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces);
    const double half_dot = kAirHalfDotCycles / (1.0 + c.speed_error_ppm * 1e-6);
    EXPECT_EQ(reader.read(keying_of(font, c.pieces, half_dot)), c.read);
  }
}

}  // namespace
}  // namespace torvak::test
