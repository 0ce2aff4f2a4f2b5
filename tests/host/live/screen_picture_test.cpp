// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/screen_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace torvak {
namespace {

// Checks how pictures of the screen and of the received history are named and saved. Names come
// from a fixed local time, so the expected file names are constants; the tests that write files do
// so in a scratch directory made and removed around each test. The screen's picture is saved under
// the first free name, while the history's takes its name from the screen's and is refused if that
// name is taken. A failed save returns an empty name and fills the error text.
std::tm christmas() {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 11 is December.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 25;
  t.tm_hour = 3;
  t.tm_min = 15;
  t.tm_sec = 1;
  return t;
}

Frame small_frame() {
  Frame frame;
  frame.width = 4;
  frame.height = 2;
  // One value for each of the 4 x 2 pixels.
  frame.pixels.assign(8, 0x123456);
  return frame;
}

class PictureDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so it needs a writable string.
    std::string name = (std::filesystem::temp_directory_path() / "torvak_picture_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir;
};

TEST(PictureName, HoldsTheDateAndTimeAndANumberForMoreInOneSecond) {
  EXPECT_EQ(picture_name(christmas()), "torvak-2026-12-25-031501.png");
  // The second argument counts the names already tried: 0 adds no number, 1 gives -2 and 9 gives
  // -10.
  EXPECT_EQ(picture_name(christmas(), 1), "torvak-2026-12-25-031501-2.png");
  EXPECT_EQ(picture_name(christmas(), 9), "torvak-2026-12-25-031501-10.png");
}

TEST_F(PictureDir, APictureNeverReplacesAFile) {
  std::ofstream(dir / "torvak-2026-12-25-031501.png") << "keep me";
  std::string error;
  EXPECT_EQ(save_picture(dir, christmas(), small_frame(), error), "torvak-2026-12-25-031501-2.png")
      << error;
  // Same second again: the plain name and -2 are both taken now, so the search goes on to -3.
  EXPECT_EQ(save_picture(dir, christmas(), small_frame(), error), "torvak-2026-12-25-031501-3.png")
      << error;
  EXPECT_EQ(read("torvak-2026-12-25-031501.png"), "keep me");
  // The first eight bytes are the PNG signature, which shows that a picture was written and not
  // just an empty file.
  EXPECT_EQ(read("torvak-2026-12-25-031501-2.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(PictureDir, AFailureSaysWhyAndLeavesNoFile) {
  std::string error;
  EXPECT_EQ(save_picture(dir / "missing", christmas(), small_frame(), error), "");
  EXPECT_FALSE(error.empty());

  // A frame with no picture in it (the window shows nothing yet) leaves no empty file.
  error.clear();
  EXPECT_EQ(save_picture(dir, christmas(), Frame{}, error), "");
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// PrintScreen's second picture: the history, named after the screen's, never replacing a
// file, none left where nothing was received.
TEST_F(PictureDir, TheHistorysPictureGoesBesideTheScreens) {
  HistoryStrip history;
  HistoryStrip::Colours colours{};
  colours[3] = 0x00FF00;
  history.start_run(8, 4, colours);
  // One line of the 8-wide run, each pixel the index 3 whose colour was set above.
  history.append(std::vector<uint8_t>(8, 3));
  std::string error;
  EXPECT_EQ(save_history_picture(dir, "torvak-2026-12-25-031501-2.png", history, error),
            "torvak-2026-12-25-031501-2-history.png")
      << error;
  EXPECT_EQ(read("torvak-2026-12-25-031501-2-history.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A second save under the same name fails instead of counting on, since the history must keep
  // the name of its screen picture.
  EXPECT_EQ(save_history_picture(dir, "torvak-2026-12-25-031501-2.png", history, error), "");
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;

  const HistoryStrip nothing;
  // A fresh base name, so that the refusal can only come from the empty history and not from a
  // file in the way.
  EXPECT_EQ(save_history_picture(dir, "torvak-2026-12-25-031501-3.png", nothing, error), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "torvak-2026-12-25-031501-3-history.png"));
}

}  // namespace
}  // namespace torvak
