// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history's rows against the render of the same samples, pixel for pixel,
// over enough lines that the history's screen moves up several times; and a station
// run's samples handed over as it draws them, F7, F8 and F9 included, against the
// raster the station drew on its own screen.
#include "tools/history_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "support/png_file.h"
#include "tools/capture_render.h"
#include "tools/received_samples.h"

namespace torvak {
namespace {

// The rows a history hands on, as colours, with the tail last shown.
class CollectedRows final : public HistoryRaster::Rows {
 public:
  void start_run(int run_width, int line_rows, const HistoryRaster::Colours& colours) override {
    ++runs;
    width = run_width;
    pitch = line_rows;
    colours_ = colours;
  }
  void set_colours(const HistoryRaster::Colours& colours) override { colours_ = colours; }
  void append(std::span<const uint8_t> row) override {
    ASSERT_EQ(static_cast<int>(row.size()), width);
    for (const uint8_t value : row) rgb.push_back(colours_[value]);
  }
  void set_tail(std::span<const uint8_t> pixels, int rows) override {
    tail_rows = rows;
    tail.clear();
    for (const uint8_t value : pixels) tail.push_back(colours_[value]);
  }
  int height() const { return width > 0 ? static_cast<int>(rgb.size()) / width : 0; }

  int runs = 0;
  int width = 0;
  int pitch = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint32_t> tail;
  int tail_rows = 0;

 private:
  HistoryRaster::Colours colours_{};
};

// A reception as a capture holds it: keyed columns of a made-up text over noise.
std::string reception(size_t samples) {
  std::string bytes(samples, '\0');
  uint32_t noise = 12345;
  for (size_t i = 0; i < samples; ++i) {
    noise = noise * 1103515245u + 12345u;
    const bool keyed = (i / 14 % 7 == i / 1000 % 5) || (i / 9 % 11 == 3);
    bytes[i] = static_cast<char>((keyed ? 180 : 10) + static_cast<int>(noise >> 28));
  }
  return bytes;
}

struct Case {
  const char* name;
  std::vector<std::pair<int, std::string>> settings;  // Torvak.ini line, value
  size_t samples;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class HistoryAgainstRender : public test::ProgramRun, public ::testing::WithParamInterface<Case> {};

TEST_P(HistoryAgainstRender, TheHistoryHoldsTheRendersPixels) {
  const Case& c = GetParam();
  settings(c.settings);
  const std::string bytes = reception(c.samples);
  m.dir.write("in.hrx", bytes);
  RenderRequest request;
  request.capture = (m.dir.path() / "in.hrx").string();
  request.picture = (m.dir.path() / "picture.png").string();
  request.settings = (m.dir.path() / "Torvak.ini").string();
  RenderOutcome outcome;
  std::string error;
  ASSERT_TRUE(render_capture(request, outcome, error)) << error;
  const test::PngPicture picture = test::read_png(request.picture);

  // The same bytes drawn as a station run draws them, in uneven handfuls; as levels, with
  // no offset to take off.
  load_settings(p);
  DrawingState run;
  run.new_run = true;
  run.settings = p.settings;
  run.settings.ad_offset = 0;
  CollectedRows rows;
  HistoryRaster history(rows);
  history.apply(run);
  std::vector<int16_t> samples(bytes.begin(), bytes.end());
  for (auto& s : samples) s = static_cast<int16_t>(static_cast<uint8_t>(s));
  size_t done = 0;
  for (size_t handful = 1; done < samples.size(); handful = handful * 7 % 1000 + 1) {
    const size_t count = std::min(handful, samples.size() - done);
    history.draw(std::span(samples).subspan(done, count));
    done += count;
  }
  // Before the end the tail holds the lines still being drawn, below the finished rows.
  history.show_tail();
  EXPECT_GT(rows.tail_rows, 0);
  EXPECT_EQ(static_cast<int>(rows.tail.size()), rows.tail_rows * rows.width);
  history.finish();

  EXPECT_EQ(rows.runs, 1);
  EXPECT_EQ(rows.tail_rows, 0);
  ASSERT_EQ(rows.width, picture.width);
  ASSERT_EQ(rows.height(), picture.height);
  int differing = 0;
  for (size_t i = 0; i < picture.rgb.size(); ++i) differing += rows.rgb[i] != picture.rgb[i];
  EXPECT_EQ(differing, 0);
  // Tall enough that the history's screen moved up on the way.
  EXPECT_GT(picture.height, (HistoryRaster::kLinesHeld + 2) * rows.pitch);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HistoryAgainstRender,
    ::testing::Values(
        Case{"Defaults", {}, 300000},
        // 1024 wide, the widest column at the fastest tick.
        Case{"Vesa105WideColumns", {{1, "3"}, {3, "4"}, {18, "1"}}, 400000},
        Case{"Mode12hInvertedScale2RowSpace4", {{3, "1"}, {4, "4"}, {16, "1"}, {17, "2"}}, 140000}),
    [](const auto& run) { return std::string(run.param.name); });

// A station run as the window's history sees it: the samples taken while the station
// runs (between its operations, as the live host calls), F9, F8 and F7 pressed on the
// way, drawn into the history; at the end its rows are the raster on the station's
// screen, which has not yet returned to the top.
class HistoryOfAStationRun : public test::ProgramRun {};

TEST_F(HistoryOfAStationRun, FollowsTheScreensRasterWithTheKeysThatChangeIt) {
  settings({});
  SimRadio radio;
  m.pc.plug_lpt(&radio);
  radio.set_noise(0, 0.1);
  radio.send_hell(seconds(1.8), {.level = 0.7},
                  "CQ CQ DE PA0XYZ PA0XYZ PSE K THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG "
                  "1234567890 73 DE PA0XYZ K");
  test::ScreenAtExit screen(m.pc);
  m.pc.set_port_observer(&screen);
  ReceivedSamples handed;
  for (double t = 1.0; t < 44.9; t += 0.037) at(m, t, [&] { handed.follow(p); });
  start_station(1.5);
  test::press(m, 6.0, "F9");   // wider columns
  test::press(m, 12.0, "F8");  // another grey table
  test::press(m, 20.0, "F7");  // the screen inverted
  test::press(m, 28.0, "F9");  // narrow again
  finish(45.0);
  m.pc.set_port_observer(nullptr);
  handed.follow(p);  // after the end of the run: nothing more

  CollectedRows rows;
  HistoryRaster history(rows);
  EXPECT_TRUE(history.update(handed));
  history.finish();
  EXPECT_EQ(rows.runs, 1);

  ASSERT_FALSE(screen.rgb.empty());
  ASSERT_EQ(rows.width, screen.width);
  const int compared = std::min<int>(p.layout.raster_bottom, rows.height());
  ASSERT_GT(compared, 2 * static_cast<int>(p.raster.line_pitch));
  int differing = 0;
  int drawn = 0;
  for (int y = 0; y < compared; ++y) {
    for (int x = 0; x < rows.width; ++x) {
      const size_t i = static_cast<size_t>(y * rows.width + x);
      differing += screen.rgb[i] != rows.rgb[i] ? 1 : 0;
      drawn += rows.rgb[i] != rows.rgb[0] ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, compared * rows.width / 20);
}

// A replay draws from its file: nothing is handed over, and no run starts.
TEST_F(HistoryOfAStationRun, AReplayIsNotReceived) {
  settings({});
  m.dir.write("OLD.HRX", std::string(4000, '\x90'));
  ReceivedSamples handed;
  for (double t = 1.0; t < 4.9; t += 0.05) at(m, t, [&] { handed.follow(p); });
  test::press(m, 1.5, "2");
  test::press(m, 1.55, "ENTER");
  for (const char c : std::string("OLD.HRX")) test::press(m, 1.6, std::string(1, c));
  test::press(m, 1.7, "ENTER");
  finish(5.0);
  CollectedRows rows;
  HistoryRaster history(rows);
  EXPECT_FALSE(history.update(handed));
  EXPECT_EQ(rows.runs, 0);
}

}  // namespace
}  // namespace torvak
