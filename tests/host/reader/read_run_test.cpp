// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --read end to end: a sound file at 44.1 kHz with two stations, one read alone
// with --tone, and a capture file of grey bytes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/reader/keyed_text.h"

namespace torvak::reader {
namespace {

using test::Keying;

// Gives back what the program printed, errors included, because 2>&1 folds stderr into the pipe.
// The arguments reach the shell unquoted, so a path in them must hold no spaces. Without
// TORVAK_BIN the returned text matches none of the expectations below, so the tests fail instead
// of passing unrun.
std::string run(const std::string& arguments) {
  const char* torvak = std::getenv("TORVAK_BIN");
  if (torvak == nullptr) return "no TORVAK_BIN";
  std::FILE* pipe = ::popen((std::string(torvak) + " " + arguments + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[512];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// GoogleTest builds a fresh fixture for each test, so each starts with an empty directory; the
// process id in its name keeps test programs running side by side apart.
class ReadRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("torvak-read-" + std::to_string(::getpid()));
};

TEST_F(ReadRun, PrintsEachSignalsToneAndText) {
  Keying low;
  low.rate = 44100;
  low.tone_hz = 800;
  // Copied from low after its rate is set: both must be at 44100 for their samples to be added one
  // to one.
  Keying high = low;
  high.tone_hz = 1500;
  high.font = "7x7";
  high.lead_seconds = 2;
  std::vector<float> audio = test::key_text("CQ CQ DE PA0XYZ K", low);
  const std::vector<float> other = test::key_text("QRZ? DE DL1ABC", high);
  // The sum takes the longer of the two lengths, so the loop below never writes past its end.
  audio.resize(std::max(audio.size(), other.size()), 0.0f);
  for (size_t n = 0; n < other.size(); ++n) audio[n] += other[n];
  test::add_noise(audio, low, 6, 2);
  const std::string path = (dir_ / "two.wav").string();
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(file != nullptr);
  sf_write_float(file, audio.data(), static_cast<sf_count_t>(audio.size()));
  sf_close(file);

  EXPECT_EQ(run("--read " + path), "800 CQ CQ DE PA0XYZ K\n1500 QRZ? DE DL1ABC\n");
  EXPECT_EQ(run("--read " + path + " --tone 1500"), "1500 QRZ? DE DL1ABC\n");
}

TEST_F(ReadRun, PrintsTheTextOfACapture) {
  // A capture's grey bytes, two a half-dot: blank 0, keyed 255 (an on/off detector).
  Keying keying;
  // 600 blank bytes are 300 half-dots of quiet before the text; as many follow it.
  std::vector<char> bytes(600, 0);
  for (const bool keyed : test::key_half_dots("CQ DE PA0XYZ K", keying)) {
    bytes.push_back(keyed ? static_cast<char>(255) : 0);
    bytes.push_back(keyed ? static_cast<char>(255) : 0);
  }
  bytes.resize(bytes.size() + 600, 0);
  const std::string path = (dir_ / "HELLRX1.HRX").string();
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
  // program opens the file.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(run("--read " + path), "CQ DE PA0XYZ K\n");
}

TEST_F(ReadRun, SaysWhyAFileCannotBeRead) {
  EXPECT_NE(run("--read " + (dir_ / "missing.wav").string()).find("torvak: "), std::string::npos);
  // x.wav need not exist: the message expected here is about the two options together.
  EXPECT_NE(run("--read x.wav --headless").find("--read prints text and runs no station"),
            std::string::npos);
}

}  // namespace
}  // namespace torvak::reader
