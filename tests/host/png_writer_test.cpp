// Screenshots: a PNG of the given size, and a failed write that leaves its target alone.
#include "host/sim/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

TEST(PngWriter, AFailedWriteKeepsItsTarget) {
  const std::filesystem::path full = "/dev/full";
  if (!std::filesystem::is_character_file(full)) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(write_png(full.string(), 64, 64, std::vector<uint32_t>(64 * 64, 0), error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_character_file(full));
}

}  // namespace
}  // namespace torvak::test
