// SPDX-License-Identifier: GPL-3.0-or-later
// Receiving through the simulated radio: a remote station's "CQ" as the raster draws it,
// read back from the frame buffer and compared with the glyph font, for both detectors
// and every detector scale.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "e2e/program_run.h"

namespace torvak {
namespace {

constexpr int kSamplesPerColumn = 28;  // resolution 2

class ReceiveRunTest : public test::ProgramRun,
                       public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  // The upper copy of the first raster line as samples in time order, read from the
  // pixels: every finished column from the bottom row up.
  void read_raster() {
    ASSERT_EQ(p.raster.upper_base, 0);
    const int columns = p.raster.upper_x - 1;
    for (int x = 1; x <= columns; ++x) {
      for (int y = kSamplesPerColumn; y >= 1; --y) {
        upper_.push_back(m.pc.pixel(x, y));
        // The lower copy holds the same column one position further right.
        lower_.push_back(x + 1 <= p.raster.lower_x - 1 ? m.pc.pixel(x + 1, kSamplesPerColumn + y)
                                                       : upper_.back());
      }
    }
  }

  std::vector<uint8_t> upper_;
  std::vector<uint8_t> lower_;
};

// Samples of `text` as a remote station keys it: two per half-dot at resolution 2.
std::vector<bool> expected_samples(const GlyphTable& font, const std::string& text) {
  std::vector<bool> samples;
  const auto add = [&](const char* digits) {
    for (const char* d = digits; *d >= '0' && *d <= '3'; ++d) {
      for (const bool keyed : {((*d - '0') & 2) != 0, ((*d - '0') & 1) != 0}) {
        samples.push_back(keyed);
        samples.push_back(keyed);
      }
    }
  };
  for (const char c : text) {
    add(font.slot[static_cast<uint8_t>(c)]);
    add(font.slot[1]);
  }
  return samples;
}

TEST_P(ReceiveRunTest, RemoteCqIsDrawnAsItsGlyphs) {
  const auto [detector, det_scale] = GetParam();
  settings({{13, std::to_string(detector)}, {17, std::to_string(det_scale)}});
  SimRadio radio;
  m.pc.plug_lpt(&radio);
  // The converter sees 0.6 of full strength, a grey between the ends of the scale.
  const double level = detector == 0 ? 1.0 : 0.6;
  radio.send_hell(seconds(2.0), {.level = level}, "CQ");
  start_station(1.5);
  test::at(m, 3.2, [this] { read_raster(); });
  finish(3.3);

  ASSERT_FALSE(upper_.empty());
  const int16_t no_signal = p.grey.grey_table[det_scale][0];
  std::vector<bool> keyed;
  for (const uint8_t pixel : upper_) keyed.push_back(pixel != no_signal);
  EXPECT_EQ(upper_, lower_);

  const std::vector<bool> expected = expected_samples(p.glyphs, "CQ");
  ASSERT_GT(keyed.size(), expected.size());
  // The raster does not lock to the signal: find where the text lies in the stream.
  size_t best_errors = expected.size();
  size_t best_at = 0;
  for (size_t at = 0; at + expected.size() <= keyed.size(); ++at) {
    size_t errors = 0;
    for (size_t i = 0; i < expected.size() && errors < best_errors; ++i) {
      errors += keyed[at + i] != expected[i] ? 1 : 0;
    }
    if (errors < best_errors) {
      best_errors = errors;
      best_at = at;
    }
  }
  // The remote's symbol (8.163 ms) is a little longer than four ticks (8.160 ms), so its
  // edges slip against the ticks: a sample next to an edge may take either side.
  size_t off_edge = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool k = keyed[best_at + i];
    const bool before = i > 0 && expected[i - 1] == k;
    const bool after = i + 1 < expected.size() && expected[i + 1] == k;
    if (k != expected[i] && !before && !after) ++off_edge;
  }
  EXPECT_EQ(off_edge, 0u) << "at sample " << best_at;
  EXPECT_LE(best_errors, 16u);
  size_t keyed_count = 0;
  for (const bool k : keyed) keyed_count += k ? 1 : 0;
  size_t expected_count = 0;
  for (const bool k : expected) expected_count += k ? 1 : 0;
  EXPECT_NEAR(static_cast<double>(keyed_count), static_cast<double>(expected_count), 4.0);

  // The on/off detector gives only the two ends of the scale; the converter's pulse of
  // 100 + 0.6 x 300 counts, less ad_offset 110, is a level near 170 on this scale.
  const int low = detector == 0 ? 255 : 160;
  const int high = detector == 0 ? 255 : 180;
  for (size_t i = 0; i < upper_.size(); ++i) {
    if (!keyed[i]) continue;
    bool on_scale = false;
    for (int value = low; value <= high; ++value) {
      on_scale = on_scale || upper_[i] == p.grey.grey_table[det_scale][value];
    }
    ASSERT_TRUE(on_scale) << "pixel " << int{upper_[i]} << " at sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EachDetectorAndScale, ReceiveRunTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1, 2)),
                         [](const auto& run) {
                           return std::string(std::get<0>(run.param) == 0 ? "OnOff"
                                                                          : "PulseWidth") +
                                  "Scale" + std::to_string(std::get<1>(run.param));
                         });

}  // namespace
}  // namespace torvak
