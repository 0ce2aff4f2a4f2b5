// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall's cost: one row (a 1024-point spectrum, its colours and the band's
// level) every 64 ms, and the panel drawn at the window's size for it. The share of a
// core is the time per row over 64 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "host/audio/tone_detector.h"
#include "host/audio/waterfall.h"
#include "platform/pc.h"

namespace torvak {
namespace {

std::vector<float> noisy_tone() {
  std::vector<float> sound(Spectrum::kPoints);
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  for (size_t n = 0; n < sound.size(); ++n) {
    sound[n] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 *
                                                  static_cast<double>(n) / kDetectorRateHz)) +
               noise(random);
  }
  return sound;
}

void BM_WaterfallRow(benchmark::State& state) {
  Waterfall waterfall(kDetectorRateHz);
  const std::vector<float> sound = noisy_tone();
  for (auto _ : state) waterfall.add(sound, 1000);
}
BENCHMARK(BM_WaterfallRow);

void BM_WaterfallDraw(benchmark::State& state) {
  Waterfall waterfall(kDetectorRateHz);
  const std::vector<float> sound = noisy_tone();
  for (size_t r = 0; r < Waterfall::kRows; ++r) waterfall.add(sound, 1000);
  BiosFont font;
  font.load(PcConfig{}.font_path);
  // Beside a twice-enlarged screen on a 1920 x 1200 desk.
  constexpr int kWidth = 640, kHeight = 320;
  std::vector<uint32_t> picture(kWidth * kHeight);
  for (auto _ : state) {
    waterfall.draw(picture, kWidth, kWidth, kHeight, waterfall.marks(1000, false), font);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_WaterfallDraw);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
