// SPDX-License-Identifier: GPL-3.0-or-later
// A capture rendered as one tall picture against the raster the station drew on screen
// from the same samples: a remote station's text received with the capture on from the
// first sample, the screen taken when the station is left, before the raster's first
// return to the top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "support/png_file.h"
#include "tools/capture_render.h"

namespace torvak {
namespace {

struct Case {
  const char* name;
  std::vector<std::pair<int, std::string>> settings;  // Torvak.ini line, value
  double seconds;                                     // of reception
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class RenderRunTest : public test::ProgramRun, public ::testing::WithParamInterface<Case> {};

TEST_P(RenderRunTest, ThePictureHoldsTheScreensRasterPixelForPixel) {
  const Case& c = GetParam();
  settings(c.settings);

  SimRadio radio;
  m.pc.plug_lpt(&radio);
  radio.set_noise(0, 0.1);
  radio.send_hell(seconds(1.8), {.level = 0.7},
                  "CQ CQ DE PA0XYZ PA0XYZ PSE K THE QUICK BROWN FOX 73");
  test::ScreenAtExit screen(m.pc);
  m.pc.set_port_observer(&screen);
  start_station(1.5);
  test::press(m, 1.56, "F11");  // in the buffer before the station's first pass
  finish(1.6 + c.seconds);
  m.pc.set_port_observer(nullptr);

  ASSERT_FALSE(screen.rgb.empty());
  const int width = screen.width;
  RenderRequest request;
  request.capture = (m.dir.path() / "HELLRX1.HRX").string();
  request.picture = (m.dir.path() / "picture.png").string();
  request.settings = (m.dir.path() / "Torvak.ini").string();
  RenderOutcome outcome;
  std::string error;
  ASSERT_TRUE(render_capture(request, outcome, error)) << error;
  const test::PngPicture picture = test::read_png(request.picture);
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(static_cast<uint64_t>(m.dir.read("HELLRX1.HRX").size()), outcome.samples);

  // The screen's raster area, above the status rows; the picture goes on below.
  const int rows = std::min<int>(p.layout.raster_bottom, picture.height);
  ASSERT_GT(rows, 2 * p.timing.samples_per_column);
  int differing = 0;
  int drawn = 0;  // not the screen colour: there is a reception to compare
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y * width + x);
      differing += screen.rgb[at] != picture.rgb[at] ? 1 : 0;
      drawn += picture.rgb[at] != picture.rgb[0] ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, rows * width / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RenderRunTest,
    ::testing::Values(
        Case{"Defaults", {}, 4.0},
        // 1024 wide, the widest column at the fastest tick, three lines.
        Case{"Vesa105WideColumns", {{1, "3"}, {3, "4"}, {18, "1"}}, 30.0},
        Case{"Mode12hInvertedScale2RowSpace4", {{3, "1"}, {4, "4"}, {16, "1"}, {17, "2"}}, 6.0}),
    [](const auto& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace torvak
