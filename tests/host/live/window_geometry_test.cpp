// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace torvak {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
void PrintTo(const WindowLayout& l, std::ostream* os) {
  *os << "screen ";
  PrintTo(l.screen, os);
  *os << " x" << l.scale << (l.dock_beside ? " beside" : " below") << " waterfall ";
  PrintTo(l.waterfall, os);
  *os << " history ";
  PrintTo(l.history, os);
  *os << " x" << l.history_scale << " text ";
  PrintTo(l.text_line, os);
}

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

// The dock of a live run: the waterfall (received audio) and the history, 640 pixels wide.
constexpr DockContent kBoth{true, 640};
constexpr DockContent kHistory{false, 640};
constexpr DockContent kWaterfall{true, 0};

TEST(WindowGeometry, TheScreenTakesTheLargestFactorThatLeavesTheDockItsRoom) {
  struct Case {
    PixelSize screen, desk;
    DockContent dock;
    PixelSize expected;
  } cases[] = {
      // A 1920 x 1200 desk: the station screen twice, the dock beside it.
      {{640, 480}, {1920, 1200}, kBoth, {1920, 960}},
      {{640, 480}, {1920, 1170}, kBoth, {1920, 960}},  // less a title bar
      {{640, 400}, {1920, 1170}, kBoth, {1920, 800}},  // the start menu
      {{640, 480}, {1920, 1050}, kBoth, {1920, 960}},  // a 1080-line desk
      // 1600 x 1200: twice, the dock below, as much of the rest as it needs.
      {{640, 480}, {1600, 1200}, kBoth, {1280, 1200}},
      {{640, 480}, {1600, 1170}, kBoth, {1280, 1170}},
      {{640, 480}, {1600, 1200}, kHistory, {1280, 1200}},
      {{640, 480}, {1600, 1200}, kWaterfall, {1536, 960}},  // the waterfall alone beside
      // Twice leaves no room on a 1280 x 1024 desk: once, the dock beside.
      {{640, 480}, {1280, 1024}, kBoth, {1280, 480}},
      // Once on the 1024 x 768 desk, the dock's parts one above the other below it.
      {{640, 480}, {1024, 768}, kBoth, {640, 768}},
      // A 4K desk: four times, the history twice beside it.
      {{640, 480}, {3840, 2100}, kBoth, {3840, 1920}},
      {{640, 480}, {0, 0}, kBoth, {1280, 480}},  // no desktop size known
      // Too small for the dock at all: the screen alone.
      {{640, 480}, {700, 500}, kBoth, {640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_size_for(c.screen, c.desk, c.dock), c.expected)
        << c.screen.width << "x" << c.screen.height << " on " << c.desk.width << "x"
        << c.desk.height << " waterfall " << c.dock.waterfall;
  }
}

TEST(WindowGeometry, TheScreenSitsCentredAtAWholeFactorWithBarsAround) {
  struct Case {
    PixelSize screen, window;
    PixelRect area;
    int scale;
  } cases[] = {
      {{640, 480}, {1280, 960}, {0, 0, 1280, 960}, 2},      // exactly twice
      {{640, 480}, {1280, 1024}, {0, 32, 1280, 960}, 2},    // full screen: bars above, below
      {{640, 480}, {1919, 1080}, {319, 60, 1280, 960}, 2},  // the smaller factor wins
      {{640, 400}, {1000, 700}, {180, 150, 640, 400}, 1},   // between factors: once
      {{640, 480}, {641, 480}, {0, 0, 640, 480}, 1},        // odd spare pixel to the right
      {{640, 480}, {320, 300}, {0, 30, 320, 240}, 0},       // smaller than the screen
      {{1024, 768}, {3072, 2304}, {0, 0, 3072, 2304}, 3},
  };
  for (const Case& c : cases) {
    const WindowLayout layout = lay_out_window(c.screen, c.window);
    EXPECT_EQ(layout.screen, c.area) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(layout.scale, c.scale) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(layout.history, PixelRect{});
  }
}

TEST(WindowGeometry, TheDockTakesTheRestBesideOrBelowTheScreen) {
  struct Case {
    const char* what;
    PixelSize screen, window;
    DockContent dock;
    WindowLayout expected;
  } cases[] = {
      {"beside, as sized on 1920 x 1200",
       {640, 480},
       {1920, 960},
       kBoth,
       {{0, 0, 1280, 960},
        2,
        true,
        {1280, 0, 640, 313},
        {1280, 313, 640, 627},
        1,
        {1280, 940, 640, 20}}},
      {"full screen without bars beside: the dock as tall as the display",
       {640, 480},
       {1920, 1200},
       kBoth,
       {{0, 120, 1280, 960},
        2,
        true,
        {1280, 0, 640, 320},
        {1280, 320, 640, 860},
        1,
        {1280, 1180, 640, 20}}},
      {"below, side by side, as sized on 1600 x 1200",
       {640, 480},
       {1280, 1200},
       kBoth,
       {{0, 0, 1280, 960},
        2,
        false,
        {640, 960, 640, 220},
        {0, 960, 640, 220},
        1,
        {0, 1180, 1280, 20}}},
      {"below, one above the other, on 1024 x 768",
       {640, 480},
       {640, 768},
       kBoth,
       {{0, 0, 640, 480}, 1, false, {0, 480, 640, 96}, {0, 576, 640, 172}, 1, {0, 748, 640, 20}}},
      {"a 4K desk: the history at twice its size",
       {640, 480},
       {3840, 1920},
       kBoth,
       {{0, 0, 2560, 1920},
        4,
        true,
        {2560, 0, 1280, 320},
        {2560, 320, 1280, 1580},
        2,
        {2560, 1900, 1280, 20}}},
      {"no room for the dock: the screen alone, shrunk",
       {640, 480},
       {600, 400},
       kBoth,
       {{33, 0, 533, 400}, 0, false, {}, {}, 0, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lay_out_window(c.screen, c.window, c.dock), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace torvak
