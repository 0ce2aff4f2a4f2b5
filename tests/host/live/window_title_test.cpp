// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_title.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/live/station_status.h"
#include "support/station_status_value.h"

namespace torvak {
namespace {

using test::status;

// Checks window_title against a table of station states, each row with the exact title expected.
// The parts come in a fixed order joined by " - ": the activity (with the file's name in a
// replay), the capture file, the tone, the slant and last the notice. A part without a value is
// left out together with its separator.
TEST(WindowTitle, SaysWhatTheStationDoes) {
  using A = StationActivity;
  // The row with the code page 437 name splits its literal after \x84 because a hex escape takes
  // in all the hex digits that follow, and the B of BUNG is one.
  struct Case {
    StationStatus status;
    const char* notice;
    const char* expected;
    // An empty optional leaves the reading out, whereas 0 is a reading and gives "slant 0 ppm"
    // without a sign. A row with a tone alone writes {} here first.
    std::optional<long> slant = {};
    std::optional<long> tone = {};
  } cases[] = {
      {status(A::menu), "", "Torvak"},
      {status(A::receive), "", "Torvak - receive"},
      {status(A::hell_transmit), "", "Torvak - Hell transmit"},
      {status(A::cw_transmit), "", "Torvak - CW transmit"},
      {status(A::tune), "", "Torvak - tune"},
      {status(A::receive, "HELLRX1.HRX"), "", "Torvak - receive - capture to HELLRX1.HRX"},
      {status(A::hell_transmit, "HELLRX2.HRX"), "",
       "Torvak - Hell transmit - capture to HELLRX2.HRX"},
      {status(A::replay, "", "OLD.HRX"), "", "Torvak - replay of OLD.HRX"},
      {status(A::replay, "HELLRX1.HRX", "OLD.HRX"), "",
       "Torvak - replay of OLD.HRX - capture to HELLRX1.HRX"},
      // Names are code page 437 bytes; the title is UTF-8.
      {status(A::replay, "",
              "\x84"
              "BUNG.HRX"),
       "", "Torvak - replay of \u00e4BUNG.HRX"},
      {status(A::receive), "saved torvak-2026-12-25-031501.png",
       "Torvak - receive - saved torvak-2026-12-25-031501.png"},
      {status(A::menu), "picture not saved: Permission denied",
       "Torvak - picture not saved: Permission denied"},
      // The audio detector's slant reading, signed.
      {status(A::receive), "", "Torvak - receive - slant -437 ppm", -437},
      {status(A::receive), "", "Torvak - receive - slant +12 ppm", 12},
      {status(A::receive), "", "Torvak - receive - slant 0 ppm", 0},
      {status(A::receive, "HELLRX1.HRX"), "saved torvak-2026-12-25-031501.png",
       "Torvak - receive - capture to HELLRX1.HRX - slant -3 ppm - saved "
       "torvak-2026-12-25-031501.png",
       -3},
      // With received audio, the tone listened for, before the slant.
      {status(A::receive), "", "Torvak - receive - tone 1000 Hz", {}, 1000},
      {status(A::receive, "HELLRX1.HRX"), "",
       "Torvak - receive - capture to HELLRX1.HRX - tone 1620 Hz - slant +5 ppm", 5, 1620},
  };
  for (const Case& c : cases) {
    // The arguments are not in the title's order: slant 5 and tone 1620 still read "tone 1620 Hz -
    // slant +5 ppm".
    EXPECT_EQ(window_title(c.status, c.slant, c.notice, c.tone), c.expected);
  }
}

}  // namespace
}  // namespace torvak
