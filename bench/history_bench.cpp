// SPDX-License-Identifier: GPL-3.0-or-later
// The receive history's cost on the window's thread: a minute of reception (490 samples a
// second, the default half-dot) drawn by the history's raster into rows, its screen moved
// up as the lines go by. The share of a core is the time over 60 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "shell/settings.h"
#include "tools/history_raster.h"
#include "tools/received_samples.h"

namespace torvak {
namespace {

class CountedRows final : public HistoryRaster::Rows {
 public:
  void start_run(int, int, const HistoryRaster::Colours&) override {}
  void set_colours(const HistoryRaster::Colours&) override {}
  void append(std::span<const uint8_t> row) override { rows += row.size() > 0 ? 1 : 0; }
  void set_tail(std::span<const uint8_t>, int) override {}
  int64_t rows = 0;
};

void BM_HistoryMinute(benchmark::State& state) {
  constexpr size_t kMinute = 490 * 60;
  std::vector<int16_t> samples(kMinute);
  uint32_t noise = 1;
  for (size_t i = 0; i < samples.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    samples[i] = static_cast<int16_t>(110 + (i / 14 % 7 == 2 ? 200 : 0) + (noise >> 27));
  }
  CountedRows rows;
  HistoryRaster history(rows);
  DrawingState run;
  run.new_run = true;
  history.apply(run);
  for (auto _ : state) {
    // As the window takes it: a twentieth of a second at a time, the tail each time.
    for (size_t done = 0; done < samples.size(); done += 25) {
      history.draw(std::span(samples).subspan(done, std::min<size_t>(25, samples.size() - done)));
      history.show_tail();
    }
  }
  benchmark::DoNotOptimize(rows.rows);
}
BENCHMARK(BM_HistoryMinute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
