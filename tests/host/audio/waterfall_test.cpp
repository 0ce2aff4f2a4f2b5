// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall on generated sound: tones at their frequencies, two at once, the noise
// floor's level, the scale's labels, the colour range on clean and noisy sound, what is
// drawn, and the tuning by click and wheel, with the detector then hearing the signal
// clicked on.
#include "host/audio/waterfall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio_fixtures.h"
#include "host/audio/tone_detector.h"
#include "host/common/pixel_text.h"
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

TEST(FrequencyAxisTest, ClickSetsTheToneOfItsColumnAndTheWheelNudgesIt) {
  for (const int width : {256, 640, 1000, 1280}) {
    SCOPED_TRACE(width);
    const FrequencyAxis axis{width, 4000};
    const double column_hz = 4000.0 / width;
    for (const int hz : {245, 1000, 1500, 2999}) {
      // A click on the column that shows a frequency sets that frequency, within half a
      // column.
      EXPECT_NEAR(axis.tone_at(axis.column_of(hz)), hz, column_hz / 2 + 0.5);
    }
    // Columns to the right higher tones; the edges keep to the tones the detector takes.
    EXPECT_GT(axis.tone_at(width / 2), axis.tone_at(width / 3));
    EXPECT_EQ(axis.tone_at(width - 1), 3500);
    EXPECT_EQ(axis.tone_at(0), 100);
    EXPECT_EQ(axis.tone_at(width + 5), 3500);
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

// The labelled ticks of a scale: their step, their frequencies and their columns.
struct Labels {
  int step_hz;
  std::vector<int> hz;
  std::vector<int> x;
};

Labels labels_of(const FrequencyScale& scale) {
  Labels labels{scale.label_hz, {}, {}};
  for (size_t i = 0; i < scale.count; ++i) {
    if (!scale.ticks[i].labelled) continue;
    labels.hz.push_back(scale.ticks[i].hz);
    labels.x.push_back(scale.ticks[i].x);
  }
  return labels;
}

TEST(FrequencyScaleTest, LabelsTheFrequenciesAtTheirColumnsWithRoomBetween) {
  struct Case {
    int width, top_hz;
    Labels expected;
  };
  const Case cases[] = {
      // Beside a doubled screen: 6.25 Hz a pixel, a label every 500 Hz (200 Hz would be
      // 32 pixels apart); 0 Hz and 4000 Hz would stick out of the picture.
      {640,
       4000,
       {500, {500, 1000, 1500, 2000, 2500, 3000, 3500}, {80, 160, 240, 320, 400, 480, 560}}},
      // Twice as wide: every 200 Hz.
      {1280,
       4000,
       {200,
        {200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200,
         3400, 3600, 3800},
        {64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960, 1024, 1088, 1152,
         1216}}},
      // Narrow: every 1000 Hz.
      {256, 4000, {1000, {1000, 2000, 3000}, {64, 128, 192}}},
      // Another rate: 6000 Hz across 640 pixels, 500 Hz 53 pixels apart.
      {640,
       6000,
       {500,
        {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500},
        {53, 106, 160, 213, 266, 320, 373, 426, 480, 533, 586}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const FrequencyScale scale = frequency_scale({c.width, c.top_hz});
    const Labels labels = labels_of(scale);
    EXPECT_EQ(labels.step_hz, c.expected.step_hz);
    EXPECT_EQ(labels.hz, c.expected.hz);
    EXPECT_EQ(labels.x, c.expected.x);
    // Between labels shorter ticks, never closer than 4 pixels.
    for (size_t i = 1; i < scale.count; ++i) {
      EXPECT_GE(scale.ticks[i].x - scale.ticks[i - 1].x, 4);
    }
  }
}

// The bin brightest over the newest `rows` rows together.
size_t brightest_bin(const Waterfall& waterfall, size_t rows = 1) {
  size_t best = 0;
  int best_shade = -1;
  for (size_t k = 1; k < Waterfall::kShownBins; ++k) {
    int shade = 0;
    for (size_t r = 0; r < rows; ++r) shade += waterfall.shade(r, k);
    if (shade > best_shade) {
      best_shade = shade;
      best = k;
    }
  }
  return best;
}

size_t bin_of(const Waterfall& waterfall, double hz) {
  return static_cast<size_t>(std::lround(hz / waterfall.spectrum().bin_hz()));
}

TEST(WaterfallTest, ColoursSpanFromTheNoiseToTheSignalAndLeaveACleanFilesSidelobesDark) {
  // A tone over noise 40 dB under it: bright at its bin, the noise dark but not black, and
  // the same on a quiet card as on a loud one.
  for (const double scale : {1.0, 0.01}) {
    SCOPED_TRACE(scale);
    Waterfall waterfall(kRate);
    for (int row = 0; row < 20; ++row) {
      std::vector<float> sound = sine(1500, 0.3 * scale, Spectrum::kPoints, row);
      add_noise(sound, 0.03 * scale, static_cast<uint32_t>(row + 1));
      waterfall.add(sound, 1500);
    }
    const size_t bin = bin_of(waterfall, 1500);
    EXPECT_LE(std::abs(static_cast<int>(brightest_bin(waterfall)) - static_cast<int>(bin)), 1);
    EXPECT_GT(waterfall.shade(0, bin), 220);
    int dark = 0, black = 0;
    for (size_t k = 20; k < 150; ++k) {
      dark += waterfall.shade(0, k) < 110 ? 1 : 0;
      black += waterfall.shade(0, k) == 0 ? 1 : 0;
    }
    EXPECT_EQ(dark, 130);
    EXPECT_LT(black, 40);  // the noise shows
    // The range: up to the tone, down to the noise.
    EXPECT_NEAR(waterfall.top_db(), db_of(0.3 * scale) - 0.7, 1.5);
    EXPECT_LT(waterfall.top_db() - waterfall.bottom_db(), Waterfall::kMaxSpanDb - 3);
    EXPECT_EQ(waterfall.shade(Waterfall::kRows - 1, bin), 0);  // older than the sound: black
    EXPECT_NEAR(waterfall.level_db(), db_of(0.3 * scale), 0.5);
  }

  // A clean tone, no noise at all: the range spans kMaxSpanDb under the tone, and the
  // window's sidelobes a few bins away, far under that, stay black.
  Waterfall clean(kRate);
  for (int row = 0; row < 20; ++row) clean.add(sine(1500, 0.3, Spectrum::kPoints, row), 1500);
  EXPECT_NEAR(clean.top_db() - clean.bottom_db(), Waterfall::kMaxSpanDb, 0.01);
  const size_t bin = bin_of(clean, 1500);
  EXPECT_GT(clean.shade(0, bin), 220);
  for (size_t k = 0; k < Waterfall::kShownBins; ++k) {
    if (k + 6 < bin || k > bin + 6) {
      ASSERT_EQ(clean.shade(0, k), 0) << k;
    }
  }

  // Silence: nothing bright anywhere.
  Waterfall silent(kRate);
  for (int row = 0; row < 5; ++row) silent.add(std::vector<float>(Spectrum::kPoints), 1000);
  EXPECT_LT(silent.shade(0, 100), 40);
}

TEST(WaterfallTest, DrawsTheScaleTheSpectraNewestOnTopAndTheFigures) {
  Waterfall waterfall(kRate);
  for (int row = 0; row < 4; ++row) {
    std::vector<float> sound = sine(2000, 0.1, Spectrum::kPoints, row);
    add_noise(sound, 0.001, static_cast<uint32_t>(row + 1));
    waterfall.add(sound, 1000);
  }
  constexpr int kWidth = 640, kHeight = 200;
  std::vector<uint32_t> picture(kWidth * kHeight, 0xABCDEF);
  BiosFont font;
  font.load(PcConfig{}.font_path);
  const WaterfallMarks marks = waterfall.marks(1000, false);
  EXPECT_EQ(marks.tone_hz, 1000);
  waterfall.draw(picture, kWidth, kWidth, kHeight, marks, font);
  const auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * kWidth + x)]; };
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 0xABCDEFu), 0);  // every pixel drawn

  // The scale: the label "1500" centred over its column (240), in the font's pixels.
  std::vector<uint32_t> label(kWidth * Waterfall::kScaleHeight, 0);
  draw_text(label, kWidth, kWidth, Waterfall::kScaleHeight, 240 - 16, 0, "1500", font, 1);
  std::vector<uint32_t> inks;
  for (int y = 0; y < BiosFont::kHeight; ++y) {
    for (int x = 240 - 16; x < 240 + 16; ++x) {
      if (label[static_cast<size_t>(y * kWidth + x)] != 0) inks.push_back(at(x, y));
    }
  }
  const size_t label_pixels = inks.size();
  EXPECT_EQ(std::count(inks.begin(), inks.end(), inks.front()), label_pixels);  // one colour
  EXPECT_NE(inks.front(), at(0, 1));                                            // not the strip's
  EXPECT_GT(label_pixels, 20);
  // The tone's mark on the scale at its column, red.
  const int tone_x = waterfall.axis(kWidth).column_of(1000);
  EXPECT_EQ(tone_x, 160);
  EXPECT_EQ(at(tone_x, Waterfall::kScaleHeight - 1), 0xFF3030u);
  // The newest row at the top of the spectra shows the newest shades; below the rows
  // held, black.
  const size_t signal = bin_of(waterfall, 2000);
  const int signal_x = waterfall.axis(kWidth).column_of(2000);
  EXPECT_EQ(at(signal_x, Waterfall::fall_top() + 1),
            Waterfall::colour(std::max({waterfall.shade(1, signal - 1), waterfall.shade(1, signal),
                                        waterfall.shade(1, signal + 1)})));
  EXPECT_GT(waterfall.shade(0, signal), 200);
  EXPECT_EQ(at(signal_x, Waterfall::fall_top() + 10), 0u);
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

  constexpr int kWidth = 640;
  const FrequencyAxis axis = waterfall.axis(kWidth);
  const int clicked = axis.column_of(static_cast<int>(
      static_cast<double>(brightest_bin(waterfall, 4)) * waterfall.spectrum().bin_hz()));
  const double tone = axis.tone_at(clicked);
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
