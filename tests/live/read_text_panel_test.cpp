// The strip of read text under the waterfall: its place at the panel's foot, enlarged
// with the panel, and the reader's text in the font's code page.
#include "host/live/read_text_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace torvak {
namespace {

TEST(ReadTextPanel, ShowsUnknownGlyphsAsASquare) {
  EXPECT_EQ(ReadTextPanel::shown("CQ DE \xEF\xBF\xBD K"), "CQ DE \xFE K");
  EXPECT_EQ(ReadTextPanel::shown("PA0XYZ"), "PA0XYZ");
}

TEST(ReadTextPanel, CoversTheFootOfThePanelOnly) {
  reader::LiveReaderSettings settings;
  settings.added = [] { return int64_t{0}; };
  settings.copy = [](int64_t, std::span<float>) { return false; };
  const reader::LiveReader reader(settings);
  BiosFont font;
  ReadTextPanel panel(reader, font);
  panel.update();
  // A panel enlarged twice: a strip of (16 + 4) x 2 rows.
  constexpr int kWidth = 512, kHeight = 300;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0x123456);
  panel.draw(pixels, kWidth, kWidth, kHeight, 256);
  EXPECT_EQ(pixels[(kHeight - 41) * kWidth], 0x123456u);
  EXPECT_NE(pixels[(kHeight - 40) * kWidth], 0x123456u);
  EXPECT_NE(pixels[(kHeight - 1) * kWidth + kWidth - 1], 0x123456u);
}

}  // namespace
}  // namespace torvak
