// SPDX-License-Identifier: GPL-3.0-or-later
// A word keyed as the Hell transmitter keys it and drawn by the raster, against a
// reference picture kept in data/. TORVAK_REGENERATE=1 writes the picture anew (to
// be reviewed as a diff: every pixel is one hex digit, so the word shows in the file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display_station.h"
#include "tables/glyph_table.h"

namespace torvak::test {
namespace {

constexpr const char* kWord = "TORVAK";
constexpr int kWidth = 46, kHeight = 57;  // six characters of seven columns, both copies

// The on/off samples (4096 keyed, 0 not) of the glyphs and their gaps: the lower
// half-dot of each symbol keyed for digits 2 and 3, the upper for 1 and 3.
std::vector<int16_t> keyed_samples(const char* word, int ticks_per_symbol) {
  GlyphTable glyphs;
  build_glyph_table(glyphs);
  std::vector<int16_t> samples;
  const auto send = [&](const char* glyph) {
    for (const char* d = glyph; *d != 'E'; ++d) {
      const int digit = *d - '0';
      for (int tick = 0; tick < ticks_per_symbol; ++tick) {
        const bool first_half = tick < ticks_per_symbol / 2;
        const bool keyed = first_half ? digit >= 2 : (digit & 1) != 0;
        samples.push_back(keyed ? 4096 : 0);
      }
    }
  };
  for (const char* c = word; *c != '\0'; ++c) {
    send(glyphs.slot[static_cast<uint8_t>(*c)]);
    send(glyphs.slot[1]);
  }
  return samples;
}

std::string picture(const DisplayStation& m) {
  std::ostringstream out;
  out << "# \"" << kWord << "\" in the raster, mode 12h, default settings: x 0.." << kWidth - 1
      << ", y 0.." << kHeight - 1 << ", one hex digit a pixel\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) out << "0123456789ABCDEF"[m.pc.pixel(x, y) & 15];
    out << '\n';
  }
  return out.str();
}

TEST(GoldenPicture, WordKeyedInTheFontDrawsAsTheReference) {
  DisplayStation m;
  m.feed(keyed_samples(kWord, m.program.timing.ticks_per_symbol));
  const std::string drawn = picture(m);
  const std::string path = std::string(TORVAK_TEST_DATA) + "/torvak_word.txt";
  const char* regenerate = std::getenv("TORVAK_REGENERATE");
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    std::ofstream(path, std::ios::binary) << drawn;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing; run with TORVAK_REGENERATE=1 and review it";
  const std::string reference((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(drawn, reference);
}

}  // namespace
}  // namespace torvak::test
