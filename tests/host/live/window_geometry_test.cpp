// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_geometry.h"

#include <gtest/gtest.h>

namespace torvak {
namespace {

TEST(WindowGeometry, FitsAScreenIntoTheDesktopKeepingItsAspect) {
  struct Case {
    PixelSize screen, bounds, expected;
  } cases[] = {
      {{1024, 768}, {1920, 1050}, {1024, 768}},  // fits: its own size
      {{640, 400}, {640, 400}, {640, 400}},     {{1024, 768}, {1366, 705}, {940, 705}},  // too tall
      {{1024, 768}, {800, 1000}, {800, 600}},                                            // too wide
      {{800, 600}, {0, 0}, {800, 600}},  // no desktop size known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_within(c.screen, c.bounds), c.expected)
        << c.screen.width << "x" << c.screen.height << " in " << c.bounds.width << "x"
        << c.bounds.height;
  }
}

TEST(WindowGeometry, AWindowEnlargesTheScreenByTheLargestWholeFactorTheDeskHolds) {
  struct Case {
    PixelSize screen, desk, expected;
  } cases[] = {
      {{640, 400}, {1280, 1024}, {1280, 800}},   // the start menu on a 1280x1024 desk
      {{640, 480}, {1280, 1024}, {1280, 960}},   // the station screen
      {{640, 480}, {1276, 1000}, {640, 480}},    // a frame's worth too narrow for twice
      {{640, 480}, {1920, 1050}, {1280, 960}},   // the height decides
      {{640, 480}, {3840, 2100}, {2560, 1920}},  // a 4K desk: four times
      {{1024, 768}, {1920, 1050}, {1024, 768}},  // just once
      {{1024, 768}, {1366, 705}, {940, 705}},    // larger than the desk: shrunk
      {{800, 600}, {0, 0}, {800, 600}},          // no desktop size known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_size_for(c.screen, c.desk), c.expected)
        << c.screen.width << "x" << c.screen.height << " on " << c.desk.width << "x"
        << c.desk.height;
  }
}

TEST(WindowGeometry, TheScreenSitsCentredAtAWholeFactorWithBarsAround) {
  struct Case {
    PixelSize screen, window;
    ScreenPlacement expected;
  } cases[] = {
      {{640, 480}, {1280, 960}, {{0, 0, 1280, 960}, 2}},      // exactly twice
      {{640, 480}, {1280, 1024}, {{0, 32, 1280, 960}, 2}},    // full screen: bars above, below
      {{640, 480}, {1919, 1080}, {{319, 60, 1280, 960}, 2}},  // the smaller factor wins
      {{640, 400}, {1000, 700}, {{180, 150, 640, 400}, 1}},   // between factors: once
      {{640, 480}, {641, 480}, {{0, 0, 640, 480}, 1}},        // odd spare pixel to the right
      {{640, 480}, {320, 300}, {{0, 30, 320, 240}, 0}},       // smaller than the screen
      {{1024, 768}, {3072, 2304}, {{0, 0, 3072, 2304}, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_screen(c.screen, c.window), c.expected)
        << c.screen.width << "x" << c.screen.height << " in " << c.window.width << "x"
        << c.window.height;
  }
}

// The waterfall's panel, 256 screen pixels wide, enlarged with the screen.
constexpr int kPanel = 256;

TEST(WindowGeometry, APanelBesideTheScreenWidensTheWindowAtTheSameFactor) {
  struct Case {
    PixelSize screen, desk, expected;
  } cases[] = {
      {{640, 400}, {1920, 1050}, {1792, 800}},   // twice, panel and all
      {{640, 480}, {1280, 1024}, {896, 480}},    // twice would not fit with the panel
      {{640, 480}, {3840, 2100}, {3584, 1920}},  // a 4K desk: four times
      {{1024, 768}, {1366, 705}, {1175, 705}},   // larger than the desk: shrunk together
      {{640, 480}, {0, 0}, {896, 480}},          // no desktop size known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_size_for(c.screen, c.desk, kPanel), c.expected)
        << c.screen.width << "x" << c.screen.height << " on " << c.desk.width << "x"
        << c.desk.height;
  }
}

TEST(WindowGeometry, ThePanelSitsRightOfTheScreenAsTallAsIt) {
  struct Case {
    PixelSize screen, window;
    ScreenPlacement expected;
  } cases[] = {
      {{640, 480}, {1792, 960}, {{0, 0, 1280, 960}, 2, {1280, 0, 512, 960}}},
      // full screen: both centred, the bars around the pair
      {{640, 480}, {1920, 1080}, {{64, 60, 1280, 960}, 2, {1344, 60, 512, 960}}},
      {{640, 400}, {1000, 700}, {{52, 150, 640, 400}, 1, {692, 150, 256, 400}}},
      // smaller than both: shrunk together, each keeping its share of the width
      {{640, 480}, {448, 300}, {{0, 30, 320, 240}, 0, {320, 30, 128, 240}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_screen(c.screen, c.window, kPanel), c.expected)
        << c.screen.width << "x" << c.screen.height << " in " << c.window.width << "x"
        << c.window.height;
  }
}

}  // namespace
}  // namespace torvak
