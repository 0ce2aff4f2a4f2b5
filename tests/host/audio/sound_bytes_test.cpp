// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-file path from bytes: odd and broken files give an answer, never a fault.
#include "host/audio/sound_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SoundBytes, AKeyedToneIsHeard) {
  TempDir dir;
  write_sound(dir.path() / "tone.wav", keyed_tone({{0, true}, {cycles_of(0.5), false}}, 8000, 1.0),
              8000);
  const SoundBytesOutcome outcome = detect_sound_bytes(file_bytes(dir.path() / "tone.wav"));
  EXPECT_TRUE(outcome.opened);
  // Half a second of tone: a quarter of the second's reads (and the filter's tail).
  EXPECT_NEAR(static_cast<double>(outcome.heard), 250, 5);
}

TEST(SoundBytes, BrokenFilesAreRefusedOrReadSafely) {
  TempDir dir;
  write_sound(dir.path() / "good.wav", keyed_tone({{0, true}}, 8000, 0.3), 8000);
  const std::vector<uint8_t> good = file_bytes(dir.path() / "good.wav");

  std::vector<uint8_t> not_finite = good;  // float samples: NaN and infinity
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (size_t at = 200; at + 8 < not_finite.size(); at += 97) {
    std::memcpy(&not_finite[at], at % 2 == 0 ? &nan : &inf, sizeof(float));
  }
  std::vector<uint8_t> slow_rate = good;  // the header's rate says 1 Hz
  slow_rate[24] = 1;
  slow_rate[25] = slow_rate[26] = slow_rate[27] = 0;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opened;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"text", {'h', 'e', 'l', 'l', 'o'}, false},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), false},
      {"data cut short", std::vector<uint8_t>(good.begin(), good.begin() + 400), true},
      {"a rate of 1 Hz", slow_rate, false},
      {"NaN and infinity", not_finite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SoundBytesOutcome outcome = detect_sound_bytes(c.bytes);
    EXPECT_EQ(outcome.opened, c.opened);
    EXPECT_LE(outcome.heard, outcome.reads);
  }
}

}  // namespace
}  // namespace torvak::test
