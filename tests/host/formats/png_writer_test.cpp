// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots: a PNG of the given size, and a failed or unfinished write that leaves the old one.
// Indexed pictures written in parts: the rows as given, in any split.
#include "host/formats/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "support/png_file.h"
#include "support/sim_machine.h"
#include "support/small_disk.h"

namespace torvak::test {
namespace {

uint32_t be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

TEST(PngWriter, WritesAPictureOfTheScreenSize) {
  const auto path = std::filesystem::temp_directory_path() / "torvak_png_writer_test.png";
  std::string error;
  ASSERT_TRUE(write_png(path.string(), 3, 2, std::vector<uint32_t>(6, 0x0000AAu), error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(bytes, 16), 3u);
  EXPECT_EQ(be32(bytes, 20), 2u);
}

// A picture that fails (a full disk) or is never finished (a killed render) leaves the
// picture that had its name, and no file beside it; a device is no picture's place.
TEST(PngWriter, AFailedOrUnfinishedPictureLeavesTheOldOne) {
  TempDir dir;
  TORVAK_SMALL_DISK(disk, dir.path());
  const std::string path = (dir.path() / "shot.png").string();
  std::string error;
  ASSERT_TRUE(write_png(path, 8, 8, std::vector<uint32_t>(64, 0x123456), error)) << error;
  const std::string old_picture = dir.read("shot.png");

  // Noise does not compress: far more than the disk holds.
  std::vector<uint32_t> noise(300 * 300);
  uint32_t x = 1;
  for (uint32_t& pixel : noise) pixel = x = x * 1664525u + 1013904223u;
  EXPECT_FALSE(write_png(path, 300, 300, noise, error));
  EXPECT_EQ(dir.read("shot.png"), old_picture);
  {
    uint32_t colours[256] = {};
    std::vector<uint8_t> rows(64 * 64, 1);
    IndexedPngWriter writer;
    ASSERT_TRUE(writer.open(path, 64, 128, colours, error)) << error;
    ASSERT_TRUE(writer.write_rows(compress_png_rows(rows.data(), 64, 64, 64, false), error));
  }  // ends before its last band
  EXPECT_EQ(dir.read("shot.png"), old_picture);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  EXPECT_FALSE(write_png("/dev/full", 8, 8, std::vector<uint32_t>(64, 0), error));
  EXPECT_EQ(error, "is a device");
}

TEST(IndexedPng, BandsOfAnySizeMakeThePictureTheRowsGive) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 50;
  constexpr int kStride = 40;
  std::vector<uint8_t> pixels(kStride * kHeight);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 251);
  uint32_t colours[256];
  for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010203u;
  std::vector<uint32_t> expected;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      expected.push_back(colours[pixels[static_cast<size_t>(y * kStride + x)]]);
  }
  // Rows per part; an empty part anywhere is allowed.
  const std::vector<std::vector<int>> splits = {{50}, {1, 49}, {20, 0, 17, 13}, {49, 1}};
  TempDir dir;
  for (const auto& split : splits) {
    ASSERT_EQ(std::accumulate(split.begin(), split.end(), 0), kHeight);
    const std::string path = (dir.path() / "parts.png").string();
    IndexedPngWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, kWidth, kHeight, colours, error)) << error;
    int row = 0;
    for (size_t b = 0; b < split.size(); ++b) {
      const PngRows part = compress_png_rows(&pixels[static_cast<size_t>(row * kStride)], kWidth,
                                             kStride, split[b], b + 1 == split.size());
      ASSERT_TRUE(writer.write_rows(part, error)) << error;
      row += split[b];
    }
    ASSERT_TRUE(writer.close(error)) << error;
    const PngPicture picture = read_png(path);
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_EQ(picture.rgb, expected) << split.size() << " parts";
  }
  const std::string whole = (dir.path() / "whole.png").string();
  std::string error;
  ASSERT_TRUE(write_indexed_png(whole, kWidth, kHeight, pixels.data(), kStride, colours, error));
  EXPECT_EQ(read_png(whole).rgb, expected);
}

TEST(IndexedPng, RowsThatDoNotAddUpOrAFullDiskFail) {
  uint32_t colours[256] = {};
  const std::vector<uint8_t> pixels(64 * 64, 3);
  TempDir dir;
  const std::string path = (dir.path() / "short.png").string();
  std::string error;
  {
    IndexedPngWriter writer;  // a last band short of the height
    ASSERT_TRUE(writer.open(path, 64, 64, colours, error));
    EXPECT_FALSE(writer.write_rows(compress_png_rows(pixels.data(), 64, 64, 63, true), error));
    EXPECT_FALSE(error.empty());
  }
  {
    IndexedPngWriter writer;  // closed before the last band
    ASSERT_TRUE(writer.open(path, 64, 64, colours, error));
    ASSERT_TRUE(writer.write_rows(compress_png_rows(pixels.data(), 64, 64, 32, false), error));
    error.clear();
    EXPECT_FALSE(writer.close(error));
    EXPECT_FALSE(error.empty());
  }
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  error.clear();
  EXPECT_FALSE(write_indexed_png("/dev/full", 64, 64, pixels.data(), 64, colours, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace torvak::test
