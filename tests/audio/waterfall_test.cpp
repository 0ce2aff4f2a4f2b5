// The waterfall on generated sound: tones at their frequencies, two at once, the noise
// floor's level, the colours and marks drawn, and the tuning by click and wheel, with
// the detector then hearing the signal clicked on.
#include "host/audio/waterfall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio_fixtures.h"
#include "host/audio/tone_detector.h"
#include "sim_machine.h"

namespace torvak::test {
namespace {

constexpr int kRate = kDetectorRateHz;

std::vector<float> sine(double hz, double amplitude, size_t count, double phase = 0.3) {
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    out[n] = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / kRate + phase));
  }
  return out;
}

double db_of(double amplitude) { return 20.0 * std::log10(amplitude); }

size_t peak_bin(std::span<const float> db, size_t from = 0, size_t to = Spectrum::kBins) {
  return static_cast<size_t>(std::max_element(db.begin() + static_cast<ptrdiff_t>(from),
                                              db.begin() + static_cast<ptrdiff_t>(to)) -
                             db.begin());
}

TEST(SpectrumTest, ToneShowsAtItsFrequencyAndLevel) {
  struct Case {
    double hz;
    double amplitude;
  };
  // On a bin, between two, low and high in the band, full scale and faint.
  for (const Case c : {Case{1000, 0.5}, Case{1003.9, 0.5}, Case{312.5, 1.0}, Case{2950, 0.01},
                       Case{3800, 0.1}, Case{1234.5, 0.001}}) {
    SCOPED_TRACE(c.hz);
    Spectrum spectrum(kRate);
    spectrum.analyse(sine(c.hz, c.amplitude, Spectrum::kPoints));
    const size_t peak = peak_bin(spectrum.bin_db());
    EXPECT_LE(std::abs(static_cast<double>(peak) * spectrum.bin_hz() - c.hz), spectrum.bin_hz());
    // The peak bin loses at most Hann's 1.42 dB between bins; the band around the tone
    // holds all of it.
    EXPECT_NEAR(spectrum.bin_db()[peak], db_of(c.amplitude) - 0.71, 0.72);
    EXPECT_NEAR(spectrum.band_db(c.hz - 110, c.hz + 110), db_of(c.amplitude), 0.05);
    // Away from the tone: Hann's sidelobes are far down.
    EXPECT_LT(spectrum.band_db(c.hz + 300, c.hz + 600), db_of(c.amplitude) - 60);
  }
}

TEST(SpectrumTest, TwoTonesBothShow) {
  std::vector<float> sound = sine(800, 0.5, Spectrum::kPoints);
  mix_into(sound, sine(1500, 0.05, Spectrum::kPoints, 1.1));
  Spectrum spectrum(kRate);
  spectrum.analyse(sound);
  const auto bin_of = [&](double hz) {
    return static_cast<size_t>(std::lround(hz / spectrum.bin_hz()));
  };
  EXPECT_LE(std::abs(static_cast<int>(peak_bin(spectrum.bin_db(), 0, bin_of(1150))) -
                     static_cast<int>(bin_of(800))),
            1);
  EXPECT_LE(std::abs(static_cast<int>(peak_bin(spectrum.bin_db(), bin_of(1150), Spectrum::kBins)) -
                     static_cast<int>(bin_of(1500))),
            1);
  EXPECT_NEAR(spectrum.band_db(690, 910), db_of(0.5), 0.05);
  EXPECT_NEAR(spectrum.band_db(1390, 1610), db_of(0.05), 0.05);
  EXPECT_LT(spectrum.bin_db()[bin_of(1150)], db_of(0.05) - 60);
}

TEST(SpectrumTest, NoiseFloorReadsItsPower) {
  // White noise of RMS r holds 2 r^2 of a full-scale sine's power, spread evenly over
  // the band: a band a quarter of it wide reads 6 dB less. Digital silence reads the
  // floor, not minus infinity.
  for (const double rms : {0.1, 0.001}) {
    SCOPED_TRACE(rms);
    std::vector<float> sound(Spectrum::kPoints);
    add_noise(sound, rms, 7);
    Spectrum spectrum(kRate);
    spectrum.analyse(sound);
    const double whole_db = 10.0 * std::log10(2.0 * rms * rms);
    EXPECT_NEAR(spectrum.band_db(0, 4000), whole_db, 0.5);
    EXPECT_NEAR(spectrum.band_db(1000, 2000), whole_db - 6.0, 1.0);
  }
  Spectrum silent(kRate);
  silent.analyse(std::vector<float>(Spectrum::kPoints));
  EXPECT_EQ(silent.bin_db()[100], Spectrum::kFloorDb);
  EXPECT_EQ(silent.band_db(0, 4000), Spectrum::kFloorDb);
}

TEST(FrequencyAxisTest, ClickSetsTheToneOfItsRowAndTheWheelNudgesIt) {
  for (const int height : {350, 400, 480, 1000}) {
    SCOPED_TRACE(height);
    const FrequencyAxis axis{height, 4000};
    const double row_hz = 4000.0 / height;
    for (const double hz : {245.0, 1000.0, 1500.0, 2999.0}) {
      // A click on the row that shows a frequency sets that frequency, within half a row.
      EXPECT_NEAR(axis.tone_at(axis.row_of(hz)), hz, row_hz / 2 + 0.5);
    }
    // Higher rows higher tones; the edges keep to the tones the detector takes.
    EXPECT_GT(axis.tone_at(height / 3), axis.tone_at(height / 2));
    EXPECT_EQ(axis.tone_at(0), 3500);
    EXPECT_EQ(axis.tone_at(height - 1), 100);
    EXPECT_EQ(axis.tone_at(-5), 3500);
  }
  struct Wheel {
    double tone_hz;
    int notches;
    double after_hz;
  };
  for (const Wheel w : {Wheel{1000, 1, 1010}, Wheel{1000, -3, 970}, Wheel{1234, 2, 1254},
                        Wheel{3495, 1, 3500}, Wheel{105, -1, 100}}) {
    EXPECT_EQ(tone_after_wheel(w.tone_hz, w.notches), w.after_hz) << w.tone_hz << " " << w.notches;
  }
}

// The newest column's brightest shown bin.
// The bin brightest over the newest `columns` columns together.
size_t brightest_bin(const Waterfall& waterfall, size_t columns = 1) {
  size_t best = 0;
  int best_shade = -1;
  for (size_t k = 1; k < Waterfall::kShownBins; ++k) {
    int shade = 0;
    for (size_t c = 0; c < columns; ++c) shade += waterfall.shade(c, k);
    if (shade > best_shade) {
      best_shade = shade;
      best = k;
    }
  }
  return best;
}

TEST(WaterfallTest, ColoursTheToneAboveTheNoiseAndMarksTheBand) {
  // A tone 30 dB above noise, 20 columns of it: bright at its bin, dark around, and
  // the same on a quiet card as on a loud one (colours follow the floor).
  for (const double scale : {1.0, 0.01}) {
    SCOPED_TRACE(scale);
    Waterfall waterfall(kRate);
    for (int column = 0; column < 20; ++column) {
      std::vector<float> sound = sine(1500, 0.3 * scale, Spectrum::kPoints, column);
      add_noise(sound, 0.01 * scale, static_cast<uint32_t>(column + 1));
      waterfall.add(sound, 1500);
    }
    const auto bin = static_cast<size_t>(std::lround(1500 / waterfall.spectrum().bin_hz()));
    EXPECT_LE(std::abs(static_cast<int>(brightest_bin(waterfall)) - static_cast<int>(bin)), 1);
    EXPECT_GT(waterfall.shade(0, bin), 200);
    EXPECT_LT(waterfall.shade(0, 100), 110);
    EXPECT_EQ(waterfall.shade(Waterfall::kColumns - 1, bin), 0);  // older than the sound: black
    EXPECT_NEAR(waterfall.level_db(), db_of(0.3 * scale), 0.5);
  }

  // Drawn: the tone's row in the tone's colour, the newest column of a row away from
  // the marks as its shade, the level's bar up to its figure.
  Waterfall waterfall(kRate);
  for (int column = 0; column < 4; ++column) {
    std::vector<float> sound = sine(2000, 0.1, Spectrum::kPoints, column);
    add_noise(sound, 0.001, static_cast<uint32_t>(column + 1));
    waterfall.add(sound, 1000);
  }
  constexpr int kWidth = 200, kHeight = 400;
  std::vector<uint32_t> picture(kWidth * kHeight, 0xABCDEF);
  BiosFont font;
  font.load(PcConfig{}.font_path);
  const WaterfallMarks marks = waterfall.marks(kHeight, 1000);
  EXPECT_NEAR(waterfall.axis(kHeight).tone_at(marks.tone_row), 1000, 5);
  EXPECT_LT(marks.band_top_row, marks.tone_row);
  EXPECT_GT(marks.band_bottom_row, marks.tone_row);
  waterfall.draw(picture, kWidth, kWidth, kHeight, marks, font);
  const int fall_width = kWidth - Waterfall::kMeterWidth;
  const int signal_row = waterfall.axis(kHeight).row_of(2000);
  EXPECT_EQ(picture[static_cast<size_t>(marks.tone_row * kWidth + 10)], 0xFF3030u);
  EXPECT_EQ(picture[static_cast<size_t>(signal_row * kWidth + fall_width - 1)],
            Waterfall::colour(std::max(waterfall.shade(0, 256), waterfall.shade(0, 257))));
  EXPECT_GT(waterfall.shade(0, 256), 200);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 0xABCDEFu), 0);  // every pixel drawn
}

// The operator sees a signal away from the tone, clicks on it, and the detector hears
// it from then on; the wheel moves it off again.
TEST(WaterfallTest, ClickOnTheSignalTunesTheDetectorToIt) {
  const TempDir dir;
  // (No spaces: every spectrum, however far ahead the detector has read, holds keying.)
  const std::vector<ToneChange> edges =
      edges_of(hell_half_dots("HELLHELLHELLHELLHELLHELLHELLHELL"), 0.1, kStationHalfDotSeconds);
  std::vector<float> sound = keyed_tone(edges, kRate, 4.5, 1620, 0.3);
  add_noise(sound, 0.003);
  write_sound(dir.path() / "off-tune.wav", sound, kRate);
  DetectorReader reader(dir.path() / "off-tune.wav", DetectorSettings{1000});

  Waterfall waterfall(kRate);
  const auto strongest_over = [&reader](double from_s, double seconds) {
    float strongest = 0;
    for (double t = from_s; t < from_s + seconds; t += 0.001) {
      strongest = std::max(strongest, reader.strength(t));
    }
    return strongest;
  };
  // Tuned to 1000 Hz the keyed signal stays below half strength.
  EXPECT_LT(strongest_over(0.2, 0.8), 0.5f);
  ASSERT_TRUE(waterfall.update(reader.detector().recent_audio(), reader.detector().tone_hz()));
  EXPECT_LT(waterfall.level_db(), -40);

  constexpr int kHeight = 400;
  const FrequencyAxis axis = waterfall.axis(kHeight);
  const int clicked_row =
      axis.row_of(static_cast<double>(brightest_bin(waterfall, 4)) * waterfall.spectrum().bin_hz());
  const double tone = axis.tone_at(clicked_row);
  EXPECT_NEAR(tone, 1620, waterfall.spectrum().bin_hz());
  reader.detector().set_tone_hz(tone);
  EXPECT_EQ(reader.detector().tone_hz(), tone);

  // From the next block on the keying reads at its level, and the level in the band is
  // the signal's, under the carrier's (keyed a third of the time, or more).
  EXPECT_GT(strongest_over(1.5, 0.5), 0.95 * kLevelStrength);
  waterfall.update(reader.detector().recent_audio(), reader.detector().tone_hz());
  EXPECT_LT(waterfall.level_db(), db_of(0.3) + 0.1);
  EXPECT_GT(waterfall.level_db(), db_of(0.3) - 5);

  // The wheel moves it off again: 30 notches, 300 Hz away, the signal is gone.
  reader.detector().set_tone_hz(tone_after_wheel(tone, 30));
  EXPECT_EQ(reader.detector().tone_hz(), tone + 300);
  // (The file is laid out ahead of its reading, by the detector's delay and more.)
  EXPECT_LT(strongest_over(3.3, 0.5), 0.5f);
}

TEST(RecentAudioTest, CopiesWhatIsHeldAcrossTheWrap) {
  RecentAudio audio;
  std::vector<float> block(3000);
  std::vector<float> out(1024);
  EXPECT_FALSE(audio.copy(1024, out));  // nothing yet
  for (int b = 0; b < 5; ++b) {
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<float>(b * 3000 + static_cast<int>(i));
    audio.add(block);
  }
  EXPECT_EQ(audio.added(), 15000);
  // The newest samples, across the ring's end (8192 x 1 and x 2 lie behind).
  ASSERT_TRUE(audio.copy(15000, out));
  EXPECT_EQ(out.front(), 15000 - 1024);
  EXPECT_EQ(out.back(), 14999);
  ASSERT_TRUE(audio.copy(8192 + 512, out));
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], static_cast<float>(8192 + 512 - 1024 + static_cast<int>(i)));
  EXPECT_TRUE(audio.copy(15000 - 8192 + 1024, out));   // the oldest held
  EXPECT_FALSE(audio.copy(15000 - 8192 + 1023, out));  // one overwritten
  EXPECT_FALSE(audio.copy(15001, out));                // not there yet
}

}  // namespace
}  // namespace torvak::test
