// SPDX-License-Identifier: GPL-3.0-or-later
// The reader on generated Hell: texts in the learnt fonts and the station's own glyph
// table, clean, in white noise and in fading, at a speed error, as grey bytes, and
// several signals in one passband.
#include "host/reader/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/reader/glyph_decoder.h"
#include "host/reader/keyed_text.h"
#include "host/reader/passband_reader.h"
#include "host/reader/text_distance.h"

namespace torvak::reader {
namespace {

using test::Keying;

// Without a tone the reader must find the signals itself. Speed and rate come from the same Keying
// that made the audio, so a test cannot key at one speed and read at another.
std::vector<SignalLine> read_audio(const std::vector<float>& audio, const Keying& keying,
                                   std::optional<double> tone = std::nullopt) {
  PassbandSettings settings;
  settings.reader.half_dots_per_second = keying.half_dots_per_second;
  settings.tone_hz = tone;
  return read_passband(audio, keying.rate, settings);
}

enum class Channel { kClean, kNoise, kFading };

// snr_db plays no part in a clean case. most_errors is the largest text_distance from the sent
// text that still passes.
struct Case {
  const char* text;
  const char* font;
  Channel channel;
  double snr_db;
  size_t most_errors;
};

class ReadsText : public ::testing::TestWithParam<Case> {};

TEST_P(ReadsText, AsSent) {
  const Case& c = GetParam();
  Keying keying;
  keying.font = c.font;
  keying.edges_inside = keying.font != "table";
  std::vector<float> audio = test::key_text(c.text, keying);
  // Fading comes before noise, so that only the signal fades and the noise keeps its level through
  // the dips.
  if (c.channel == Channel::kFading) test::add_fading(audio, keying, 0.5, 7);
  if (c.channel != Channel::kClean) test::add_noise(audio, keying, c.snr_db, 11);
  const std::vector<SignalLine> lines = read_audio(audio, keying);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].tone_hz, 1000, 1);
  EXPECT_LE(text_distance(lines[0].line.text, c.text), c.most_errors)
      << "read \"" << lines[0].line.text << "\" in " << lines[0].line.font;
  // The font's name is checked only on clean audio; in noise or fading the text alone counts. The
  // font keyed as "table" is reported as "station".
  if (c.channel == Channel::kClean) {
    EXPECT_EQ(lines[0].line.font, keying.font == "table" ? "station" : keying.font);
  }
}

// Clean cases allow no error. At -8 dB the hell and table texts must still be perfect, while the
// wide font and the fading case may each have one.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsText,
    ::testing::Values(Case{"CQ CQ DE PA0XYZ PA0XYZ K", "hell", Channel::kClean, 0, 0},
                      Case{"CQ CQ DE PA0XYZ PA0XYZ K", "table", Channel::kClean, 0, 0},
                      Case{"THE QUICK BROWN FOX 0123456789 /?.,", "7x7", Channel::kClean, 0, 0},
                      Case{"JUMPS OVER THE LAZY DOG", "fat", Channel::kClean, 0, 0},
                      Case{"lower case and CAPITALS", "modern8", Channel::kClean, 0, 0},
                      Case{"DL1ABC DE PA0XYZ RST 599", "dx", Channel::kClean, 0, 0},
                      Case{"CQ CQ DE PA0XYZ PA0XYZ K", "hell", Channel::kNoise, -8, 0},
                      Case{"CQ CQ DE PA0XYZ PA0XYZ K", "table", Channel::kNoise, -8, 0},
                      Case{"UR RST 599 NAME JAN QTH AMSTERDAM", "wide", Channel::kNoise, -8, 1},
                      Case{"CQ CQ DE PA0XYZ PA0XYZ K", "hell", Channel::kFading, 10, 1}));

// At 800 ppm the sender is a whole half-dot out after 1250 half-dots, about 5 s at 245 a second,
// so the error has to be taken out within the line. The estimate must have the right sign too: for
// -800 it has to lie between -860 and -740.
TEST(TextReader, TakesOutTheSendersSpeedError) {
  for (const double ppm : {-800.0, 400.0}) {
    Keying keying;
    keying.ppm = ppm;
    const std::string text = "CQ CQ CQ DE PA0XYZ PA0XYZ PA0XYZ PSE K";
    std::vector<float> audio = test::key_text(text, keying);
    test::add_noise(audio, keying, -3, 5);
    const std::vector<SignalLine> lines = read_audio(audio, keying, 1000);
    ASSERT_EQ(lines.size(), 1u) << ppm;
    EXPECT_EQ(lines[0].line.text, text) << ppm;
    EXPECT_NEAR(lines[0].line.slant_ppm, ppm, 60);
  }
}

TEST(TextReader, ReadsEveryHellSpeed) {
  struct Mode {
    double half_dots_per_second;
    double rate;
    double tone_hz;
  };
  // Slow Hell, Hell X5 and Hell X9 (at the rate the audio is brought to for it).
  for (const Mode mode :
       {Mode{245.0 / 8, 8000, 1000}, Mode{245.0 * 5, 8000, 1000}, Mode{245.0 * 9, 16000, 1500}}) {
    Keying keying;
    keying.half_dots_per_second = mode.half_dots_per_second;
    keying.rate = mode.rate;
    keying.tone_hz = mode.tone_hz;
    // The edge is 0.4 of a half-dot at every speed. Slow Hell's half-dot lasts 32.7 ms and gets an
    // edge of 13.1 ms; at X9 it lasts 0.45 ms and gets 0.18 ms, where the slow edge would smear
    // many half-dots together.
    keying.edge_ms = 0.4 * 1000 / mode.half_dots_per_second;
    const std::string text = "CQ DE PA0XYZ K";
    std::vector<float> audio = test::key_text(text, keying);
    test::add_noise(audio, keying, 0, 21);
    const std::vector<SignalLine> lines = read_audio(audio, keying);
    ASSERT_EQ(lines.size(), 1u) << mode.half_dots_per_second;
    EXPECT_NEAR(lines[0].tone_hz, mode.tone_hz, 2);
    EXPECT_EQ(lines[0].line.text, text) << mode.half_dots_per_second;
  }
}

TEST(TextReader, ReadsFskHell) {
  for (const double shift : {122.5, 55.0}) {
    Keying keying;
    keying.shift_hz = shift;
    const std::string text = "CQ CQ DE PA0XYZ PA0XYZ K";
    std::vector<float> audio = test::key_text(text, keying);
    test::add_noise(audio, keying, 6, 13);
    // The settings are made here because read_audio passes on no shift.
    PassbandSettings settings;
    settings.shift_hz = shift;
    const std::vector<SignalLine> lines = read_passband(audio, keying.rate, settings);
    ASSERT_EQ(lines.size(), 1u) << shift;
    EXPECT_NEAR(lines[0].tone_hz, 1000, 3) << shift;
    EXPECT_EQ(lines[0].line.text, text) << shift;
  }
}

TEST(TextReader, ReadsAGlyphOfNoFontAsTheMarker) {
  Keying keying;
  // The three parts are joined as half-dots and turned into one tone at the end, so no break in
  // the audio falls around the odd glyph.
  std::vector<bool> half_dots = test::key_half_dots("CQ DE ", keying);
  // A checkerboard of single half-dots, like no glyph of any font.
  for (int column = 0; column < 4; ++column) {
    // Rows 0 and 1 stay blank; above them column 0 keys rows 2, 4 to 12 and column 1 rows 3, 5 to
    // 13. Four columns of 14 are 56 half-dots, so the tail starts on a whole column.
    for (int row = 0; row < 14; ++row) half_dots.push_back((row + column) % 2 == 0 && row > 1);
  }
  // The two spaces in front of K are expected back as one.
  const std::vector<bool> tail = test::key_half_dots("  K", keying);
  half_dots.insert(half_dots.end(), tail.begin(), tail.end());
  const std::vector<SignalLine> lines = read_audio(test::tone_of(half_dots, keying), keying);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line.text, std::string("CQ DE ") + kUnknownGlyph + " K");
}

TEST(TextReader, ReadsGreyBytesTwoAHalfDot) {
  // A detector's grey values as a capture holds them: blank near 10, keyed near 200.
  Keying keying;
  const std::string text = "CQ CQ DE PA0XYZ K";
  const std::vector<bool> half_dots = test::key_half_dots(text, keying);
  std::vector<float> values;
  uint64_t state = 99;
  // Gives whole numbers from -30 to 30. The state starts from a fixed value and wraps at 64 bits,
  // so each run sees the same values.
  const auto noise = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<float>((state >> 40) % 61) - 30.0f;
  };
  // Clipped at 0, as a grey value cannot be negative: blanks lie between 0 and 40, keyed values
  // between 170 and 230, and the two never overlap. These 400 values are 50 half-dots, about 0.2
  // s.
  for (int i = 0; i < 400; ++i) values.push_back(std::max(0.0f, 10 + noise()));
  for (const bool keyed : half_dots) {
    for (int i = 0; i < 8; ++i)
      values.push_back(std::max(0.0f, (keyed ? 200.0f : 10.0f) + noise()));
  }
  for (int i = 0; i < 400; ++i) values.push_back(std::max(0.0f, 10 + noise()));
  ReaderSettings settings;
  settings.kind = SoftKind::kLevel;
  // The second argument is the rate of the values: eight for each half-dot, 245 half-dots a
  // second, so 1960.
  const std::vector<ReadLine> lines = read_envelope(values, 8 * 245.0, settings);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, text);
}

TEST(PassbandReader, ReadsEverySignalAtItsTone) {
  // The tones rise with the index and so do the starting times, and the lines are expected back in
  // that same order.
  const double tones[] = {650, 1100, 1800};
  const char* texts[] = {"CQ CQ DE DL1ABC K", "PA0XYZ DE G4ABC UR 599 K", "QRZ? DE F5XYZ"};
  std::vector<float> audio;
  for (int i = 0; i < 3; ++i) {
    Keying keying;
    keying.tone_hz = tones[i];
    keying.lead_seconds = 1 + i;  // each starts at its own time
    keying.font = i == 1 ? "table" : "hell";
    keying.edges_inside = i != 1;
    const std::vector<float> one = test::key_text(texts[i], keying);
    // Only ever grows, so a shorter signal does not cut off a longer one added before it.
    if (audio.size() < one.size()) audio.resize(one.size());
    // A third of the level each, so the three together peak no higher than one signal at full
    // level.
    for (size_t n = 0; n < one.size(); ++n) audio[n] += one[n] / 3;
  }
  Keying keying;
  test::add_noise(audio, keying, 0, 3);
  const std::vector<SignalLine> lines = read_audio(audio, keying);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[static_cast<size_t>(i)].tone_hz, tones[i], 1);
    EXPECT_EQ(lines[static_cast<size_t>(i)].line.text, texts[i]);
  }
}

TEST(PassbandReader, GivesEachTransmissionItsLine) {
  Keying keying;
  std::vector<float> audio = test::key_text("CQ CQ DE PA0XYZ K", keying);
  std::vector<float> second = test::key_text("QRZ? DE PA0XYZ K", keying);
  audio.resize(audio.size() + 3 * 8000, 0.0f);  // a pause of 5 s in all
  audio.insert(audio.end(), second.begin(), second.end());
  // Noise goes on after the parts are joined, so it fills the pause too: the reader has to tell
  // the end of a transmission from noise, not from zeros.
  test::add_noise(audio, keying, 0, 8);
  const std::vector<SignalLine> lines = read_audio(audio, keying);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line.text, "CQ CQ DE PA0XYZ K");
  EXPECT_EQ(lines[1].line.text, "QRZ? DE PA0XYZ K");
  // Both times count from the start of the whole audio, so the first line must end before the
  // second begins.
  EXPECT_LT(lines[0].line.end_seconds, lines[1].line.start_seconds);
}

TEST(TextDistance, CountsCodePoints) {
  EXPECT_EQ(text_distance("CQ DE", "CQ DE"), 0u);
  EXPECT_EQ(text_distance("CQ DE", "CQ D"), 1u);
  // The marker stands for one sent character, so reading X as the marker is one error however many
  // bytes the marker takes.
  EXPECT_EQ(text_distance(std::string("A") + kUnknownGlyph + "B", "AXB"), 1u);
  EXPECT_EQ(code_points(kUnknownGlyph), 1u);
}

}  // namespace
}  // namespace torvak::reader
