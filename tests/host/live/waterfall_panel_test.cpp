// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall panel on a sound file that ends: its rows go on, empty, on the clock,
// and it says that the file has ended; the tone it shows is the detector's.
#include "host/live/waterfall_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "host/audio/sound_file.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

// A mono 16-bit WAV of a tone.
void write_tone_wav(const std::filesystem::path& path, double hz, double seconds, int rate) {
  const auto count = static_cast<uint32_t>(seconds * rate);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
  const auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
  std::fwrite("RIFF", 1, 4, file);
  put32(36 + 2 * count);
  std::fwrite("WAVEfmt ", 1, 8, file);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  std::fwrite("data", 1, 4, file);
  put32(2 * count);
  for (uint32_t n = 0; n < count; ++n) {
    put16(static_cast<uint16_t>(static_cast<int16_t>(
        10000 * std::sin(2 * std::numbers::pi * hz * n / static_cast<double>(rate)))));
  }
  std::fclose(file);
}

TEST(WaterfallPanelTest, AfterTheFileEndsItsRowsGoOnEmptyAndItSaysSo) {
  const test::TempDir dir;
  write_tone_wav(dir.path() / "tone.wav", 1500, 1.0, 8000);
  std::string error;
  std::unique_ptr<SoundFile> sound = SoundFile::open(dir.path() / "tone.wav", error);
  ASSERT_NE(sound, nullptr) << error;
  const std::unique_ptr<AudioDetector> detector =
      AudioDetector::from_file(std::move(sound), DetectorSettings{});
  detector->data_written(0, 0xF9);
  detector->status(0);  // the station listens: the file starts
  WaterfallPanel panel(*detector);
  constexpr int kWidth = 640, kHeight = 200;
  std::vector<uint32_t> picture(kWidth * kHeight);
  const auto top_row_at = [&](int hz) {
    panel.draw(picture, kWidth, kWidth, kHeight);
    return picture[static_cast<size_t>(Waterfall::fall_top() * kWidth + hz * kWidth / 4000)];
  };

  // The whole second laid out: the tone shows in the newest row.
  while (detector->pump(kTimerInputHz * 3)) {
  }
  ASSERT_TRUE(detector->file_ended());
  ASSERT_TRUE(panel.update(1000));
  const uint32_t tone_colour = top_row_at(1500);
  EXPECT_NE(tone_colour, 0u);
  // It says so at once; then each 64 ms brings an empty row, pushing the tone down.
  EXPECT_TRUE(panel.update(1010));
  EXPECT_EQ(top_row_at(1500), tone_colour);
  EXPECT_FALSE(panel.update(1030));
  EXPECT_TRUE(panel.update(1064));
  EXPECT_EQ(top_row_at(1500), 0u);
  EXPECT_TRUE(panel.update(1064 + 10 * 64));
  EXPECT_EQ(
      picture[static_cast<size_t>((Waterfall::fall_top() + 11) * kWidth + 1500 * kWidth / 4000)],
      tone_colour);

  // "file ended" in the figures' line (in its own colour).
  panel.draw(picture, kWidth, kWidth, kHeight);
  const auto readout = picture.begin() + (kHeight - Waterfall::kReadoutHeight) * kWidth;
  EXPECT_GT(std::count(readout, picture.end(), 0xF0C040u), 20);

  // The tone shown is the detector's; a click on the figures sets nothing, one on the
  // spectra tunes.
  EXPECT_EQ(panel.tone_hz(), 1000);
  EXPECT_FALSE(panel.click(320, kHeight - 5, kWidth, kHeight));
  EXPECT_TRUE(panel.click(320, 40, kWidth, kHeight));
  EXPECT_EQ(panel.tone_hz(), 2003);
  EXPECT_EQ(detector->tone_hz(), 2003);
}

}  // namespace
}  // namespace torvak
