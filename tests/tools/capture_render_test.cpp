// SPDX-License-Identifier: GPL-3.0-or-later
// The render's choices of samples (--from, --count, --slant) and its failures.
#include "tools/capture_render.h"

#include <gtest/gtest.h>

#include <string>

#include "display/hell_raster.h"
#include "engine/tick_timer.h"
#include "shell/settings.h"
#include "support/png_file.h"
#include "support/sim_machine.h"
#include "tools/render_parts.h"

namespace torvak {
namespace {

class CaptureRender : public ::testing::Test {
 protected:
  RenderRequest request(const std::string& capture_bytes) {
    dir.write("in.hrx", capture_bytes);
    RenderRequest r;
    r.capture = (dir.path() / "in.hrx").string();
    r.picture = (dir.path() / "out.png").string();
    // Every setting its default, as the station writes them.
    test::SimMachine station;
    save_settings(station.program);
    dir.write("defaults.ini", station.dir.read("Torvak.ini"));
    r.settings = (dir.path() / "defaults.ini").string();
    return r;
  }
  test::TempDir dir;
};

TEST_F(CaptureRender, TakesTheSamplesAskedForAndRetimesThem) {
  struct Case {
    uint64_t from;
    std::optional<uint64_t> count;
    double slant_ppm;
    uint64_t drawn;
  };
  const Case cases[] = {
      {0, std::nullopt, 0, 20000},
      {15000, std::nullopt, 0, 5000},
      {1000, 3000, 0, 3000},
      {19000, 5000, 0, 1000},  // a count past the end stops at the end
      {30000, std::nullopt, 0, 0},
      // A remote 1 % fast sends each column in 1 % fewer samples: stretched back.
      {0, std::nullopt, 10000, 20200},
      {0, std::nullopt, -10000, 19800},
  };
  for (const Case& c : cases) {
    RenderRequest r = request(std::string(20000, '\x40'));
    r.from = c.from;
    r.count = c.count;
    r.slant_ppm = c.slant_ppm;
    RenderOutcome outcome;
    std::string error;
    ASSERT_TRUE(render_capture(r, outcome, error)) << error;
    // Re-timed: the sample at the end's fraction may fall either side.
    EXPECT_NEAR(static_cast<double>(outcome.samples), static_cast<double>(c.drawn),
                c.slant_ppm != 0 ? 1.0 : 0.0)
        << c.from << " " << c.slant_ppm;
    EXPECT_EQ(outcome.width, 640);
    EXPECT_TRUE(dir.exists("out.png"));
  }
}

TEST_F(CaptureRender, SaysWhyItCannotRender) {
  struct Case {
    const char* what;
    void (*spoil)(RenderRequest&, test::TempDir&);
    const char* message;
  };
  const Case cases[] = {
      {"no capture", [](RenderRequest& r, test::TempDir&) { r.capture += ".missing"; },
       "cannot read the capture"},
      {"no settings", [](RenderRequest& r, test::TempDir&) { r.settings += ".missing"; },
       "cannot read the settings"},
      {"unwritable picture",
       [](RenderRequest& r, test::TempDir&) { r.picture = "/nonexistent/dir/out.png"; },
       "cannot write /nonexistent/dir/out.png"},
  };
  for (const Case& c : cases) {
    RenderRequest r = request("\x10\x20\x30");
    c.spoil(r, dir);
    RenderOutcome outcome;
    std::string error;
    EXPECT_FALSE(render_capture(r, outcome, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

// Drawn in parts on several threads, the picture is the continuous run's: each part's
// raster picks up where the run's is at its first line, five-column repeat and all, in
// every geometry, whether the capture ends on a line's start, just after it or inside a
// line, and re-timed. Cut into pages of a few lines, on one thread or several, it comes
// out as numbered pictures no taller than asked, which stacked are the picture.
TEST(CaptureRenderParts, ThePartsAndThePagesMakeTheContinuousPicture) {
  struct Geometry {
    int16_t videomode, resolution, extra_res, row_space, inv_screen, det_scale;
    double slant_ppm;
  };
  const Geometry geometries[] = {
      {0, 2, 0, 1, 0, 0, 0},     // the defaults
      {1, 1, 0, 0, 0, 1, 0},     // the narrowest column, lines touching
      {2, 3, 1, 5, 0, 0, 0},     // three pixels wide
      {3, 4, 1, 9, 1, 2, 0},     // 1024 wide, the tallest column
      {0, 4, 0, 3, 1, 2, 0},     // 16 greys, inverted
      {1, 2, 0, 2, 0, 0, 4000},  // a remote fast and one slow
      {1, 2, 0, 2, 0, 0, -2500},
  };
  for (const Geometry& g : geometries) {
    test::TempDir dir;
    test::SimMachine station;
    Program& p = station.program;
    p.settings.videomode = g.videomode;
    p.settings.resolution = g.resolution;
    p.settings.extra_res = g.extra_res;
    p.settings.row_space = g.row_space;
    p.settings.inv_screen = g.inv_screen;
    p.settings.det_scale = g.det_scale;
    save_settings(p);
    dir.write(kSettingsFileName, station.dir.read(kSettingsFileName));
    derive_tick_timing(p);
    init_raster_geometry(p);
    const RasterRows rows{p.raster.line_pitch, p.timing.samples_per_column};
    const RasterLines lines = follow_raster_lines({dir.path()}, rows);
    ASSERT_GT(lines.period, 0u) << g.videomode << " " << g.resolution;

    // Lengths in output samples: at the start of line 8, one sample into it, inside line 17.
    const uint64_t line8 = lines.first + 7 * lines.period;
    for (const uint64_t samples : {line8, line8 + 1, line8 + 9 * lines.period + lines.period / 3}) {
      SCOPED_TRACE(testing::Message() << "mode " << g.videomode << " resolution " << g.resolution
                                      << " slant " << g.slant_ppm << " samples " << samples);
      // Input samples for that many output samples.
      const auto inputs =
          static_cast<size_t>(static_cast<double>(samples) / (1 + g.slant_ppm * 1e-6));
      std::string capture(inputs, '\0');
      uint32_t seed = 12345;
      for (char& c : capture) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
      }
      dir.write("in.hrx", capture);
      const auto render = [&](int threads, const char* picture, RenderOutcome& outcome,
                              int page_rows = kRenderPageRows) {
        RenderRequest r;
        r.capture = (dir.path() / "in.hrx").string();
        r.picture = (dir.path() / picture).string();
        r.settings = (dir.path() / kSettingsFileName).string();
        r.slant_ppm = g.slant_ppm;
        r.threads = threads;
        r.page_rows = page_rows;
        std::string error;
        EXPECT_TRUE(render_capture(r, outcome, error)) << error;
        return test::read_png(r.picture);
      };
      RenderOutcome continuous, shared;
      const test::PngPicture one = render(1, "one.png", continuous);
      const test::PngPicture parts = render(8, "parts.png", shared);
      EXPECT_EQ(continuous.parts, 1);
      EXPECT_GT(shared.parts, 1);
      EXPECT_EQ(shared.samples, continuous.samples);
      ASSERT_GT(one.height, 0);
      ASSERT_EQ(parts.width, one.width);
      ASSERT_EQ(parts.height, one.height);
      size_t differing = 0;
      size_t first = 0;
      for (size_t i = 0; i < one.rgb.size(); ++i) {
        if (parts.rgb[i] == one.rgb[i]) continue;
        if (differing++ == 0) first = i;
      }
      EXPECT_EQ(differing, 0u) << "the first in row " << first / static_cast<size_t>(one.width);

      // Pages of about five lines, drawn on one thread once.
      const int page_rows = 8 * rows.line_pitch + 2 * rows.samples_per_column + 2;
      RenderOutcome paged;
      render(samples == line8 ? 1 : 8, "page.png", paged, page_rows);
      EXPECT_FALSE(dir.exists("page.png"));
      EXPECT_EQ(paged.samples, continuous.samples);
      ASSERT_GE(paged.pictures.size(), 2u);
      std::vector<uint32_t> stacked;
      for (size_t k = 0; k < paged.pictures.size(); ++k) {
        const RenderOutcome::Picture& page = paged.pictures[k];
        EXPECT_EQ(page.path, (dir.path() / ("page-" + std::to_string(k + 1) + ".png")).string());
        const test::PngPicture picture = test::read_png(page.path);
        EXPECT_EQ(picture.width, one.width);
        EXPECT_EQ(picture.height, page.height);
        EXPECT_LE(picture.height, page_rows);
        stacked.insert(stacked.end(), picture.rgb.begin(), picture.rgb.end());
      }
      EXPECT_TRUE(stacked == one.rgb) << stacked.size() / static_cast<size_t>(one.width)
                                      << " rows stacked, " << one.height << " in the picture";
    }
  }
}

}  // namespace
}  // namespace torvak
