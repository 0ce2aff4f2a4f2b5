// SPDX-License-Identifier: GPL-3.0-or-later
// The read text as the window's line shows it: the reader's text in the font's code page,
// the newest characters kept.
#include "host/live/read_text_line.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

TEST(ReadTextLine, UnknownGlyphsAsASquareAndTheNewestThatFit) {
  EXPECT_EQ(read_text_line("CQ DE \xEF\xBF\xBD K", 40), "CQ DE \xFE K");
  EXPECT_EQ(read_text_line("PA0XYZ", 40), "PA0XYZ");
  EXPECT_EQ(read_text_line("CQ CQ DE PA0XYZ", 6), "PA0XYZ");
  EXPECT_EQ(read_text_line("\xEF\xBF\xBD"
                           "AB",
                           2),
            "AB");
  EXPECT_EQ(read_text_line("AB", 0), "");
}

}  // namespace
}  // namespace torvak
