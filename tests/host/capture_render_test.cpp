// The render's choices of samples (--from, --count, --slant) and its failures.
#include "host/sim/capture_render.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/settings.h"
#include "support/sim_machine.h"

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
      {"too long a reception",
       [](RenderRequest& r, test::TempDir& d) {
         d.write("in.hrx", std::string(40'000'000, '\x10'));
         (void)r;
       },
       "render parts of at most"},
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

}  // namespace
}  // namespace torvak
