// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged sound carried past: a FLAC with a corrupt frame in its middle, and a WAV whose
// header counts less than it holds (a writer killed before it wrote its sizes), are read
// to their ends, the damage said once on stderr and the sound after it in its time.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

constexpr int kRate = 8000;

// Ten seconds of a tone keyed on and off each half second.
std::vector<float> keyed_sound() {
  std::vector<ToneChange> edges;
  for (int i = 0; i < 20; ++i) edges.push_back({cycles_of(0.5 * i), i % 2 == 0});
  return keyed_tone(edges, kRate, 10.0);
}

void write_flac(const std::filesystem::path& path, const std::vector<float>& sound) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_write_float(file, sound.data(), static_cast<sf_count_t>(sound.size()));
  sf_close(file);
}

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads `path` and what was said of it on stderr.
std::vector<float> read_saying(const std::filesystem::path& path, std::string& said) {
  testing::internal::CaptureStderr();
  int rate = 0;
  std::vector<float> sound = read_sound(path, rate);
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rate, kRate);
  return sound;
}

TEST(DamagedSound, AFlacReadsOnPastACorruptFrameInItsTime) {
  TempDir dir;
  write_flac(dir.path() / "good.flac", keyed_sound());
  std::string said;
  const std::vector<float> good = read_saying(dir.path() / "good.flac", said);
  EXPECT_EQ(said, "");
  ASSERT_EQ(good.size(), 10u * kRate);

  std::string bytes = bytes_of(dir.path() / "good.flac");
  const size_t middle = bytes.size() / 2;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(middle), 16, '\0');
  put_bytes(dir.path() / "damaged.flac", bytes);
  const std::vector<float> damaged = read_saying(dir.path() / "damaged.flac", said);

  ASSERT_EQ(damaged.size(), good.size());
  EXPECT_NE(said.find("damaged.flac is damaged"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // What was lost reads as silence; the sound from two frames on is the sound.
  size_t differ_from = good.size();
  size_t differ_to = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    if (damaged[i] == good[i]) continue;
    EXPECT_EQ(damaged[i], 0.0f) << i;
    differ_from = std::min(differ_from, i);
    differ_to = i;
  }
  ASSERT_LT(differ_from, good.size()) << "the damage changed nothing";
  EXPECT_LT(differ_to - differ_from, 2u * 4096) << "more than two frames lost";
  EXPECT_LT(differ_to, good.size() - kRate);
}

TEST(DamagedSound, AWavWhoseHeaderCountsTooLittleIsReadToItsEnd) {
  TempDir dir;
  write_sound(dir.path() / "good.wav", keyed_sound(), kRate);
  std::string said;
  const std::vector<float> good = read_saying(dir.path() / "good.wav", said);
  std::string bytes = bytes_of(dir.path() / "good.wav");
  const size_t data = bytes.find("data");  // after "fmt ", "fact" and "PEAK"
  ASSERT_NE(data, std::string::npos);
  struct Case {
    const char* what;
    uint32_t counted;  // data bytes the header says
  };
  for (const Case c : {Case{"nothing counted", 0}, Case{"a second counted", 4 * kRate}}) {
    SCOPED_TRACE(c.what);
    std::string cut = bytes;
    for (size_t i = 0; i < 4; ++i) cut[data + 4 + i] = static_cast<char>(c.counted >> (8 * i));
    put_bytes(dir.path() / "killed.wav", cut);
    const std::vector<float> read = read_saying(dir.path() / "killed.wav", said);
    EXPECT_EQ(read, good);
    EXPECT_NE(said.find("killed.wav counts " + std::to_string(c.counted) + " bytes"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  // A chunk after the data is no damage.
  put_bytes(dir.path() / "tagged.wav", bytes + std::string("LIST\4\0\0\0INFO", 12));
  EXPECT_EQ(read_saying(dir.path() / "tagged.wav", said), good);
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace torvak::test
