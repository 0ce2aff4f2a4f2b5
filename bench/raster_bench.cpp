// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of drawing one sample with draw_samples on the simulated PC, in each video
// mode: the table lookup, the raster stepping and the BIOS pixel calls. The fastest
// tick (resolution 4) brings 980 samples a second.
#include <benchmark/benchmark.h>

#include "display/grey_palette.h"
#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"
#include "platform/timer_clock.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

void BM_DrawSample(benchmark::State& state) {
  test::SimMachine m;
  Program& p = m.program;
  p.settings.videomode = static_cast<int16_t>(state.range(0));
  p.settings.resolution = static_cast<int16_t>(state.range(1));
  p.settings.extra_res = static_cast<int16_t>(state.range(2));
  derive_tick_timing(p);
  init_raster_geometry(p);
  setup_station_screen(p);
  build_grey_tables(p);
  set_raster_limits(p);
  int16_t sample = 0;
  const int64_t start = m.pc.now();
  for (auto _ : state) {
    // A ring's worth at a time, as a station loop pass finds it after a slow pass.
    for (int i = 0; i < 255; ++i) {
      ring_push(p, static_cast<int16_t>(110 + (sample & 255)));
      sample = static_cast<int16_t>(sample + 37);
    }
    draw_samples(p);
  }
  const double samples = static_cast<double>(state.iterations()) * 255;
  state.SetItemsProcessed(state.iterations() * 255);
  // Host speed against the fastest tick, and the PC's own time per sample (the
  // virtual cost of the pixel calls) against that tick's 1020 us.
  state.counters["x_fastest_tick"] =
      benchmark::Counter(samples / 980.0, benchmark::Counter::kIsRate);
  state.counters["virtual_us_per_sample"] =
      static_cast<double>(m.pc.now() - start) * 1e6 / static_cast<double>(kTimerInputHz) / samples;
}

// videomode, resolution, extra_res: the default narrow column in each mode, and the
// widest column (three pixels, the most calls per sample) at the fastest tick.
BENCHMARK(BM_DrawSample)
    ->ArgNames({"videomode", "resolution", "extra_res"})
    ->Args({0, 2, 0})
    ->Args({1, 2, 0})
    ->Args({2, 2, 0})
    ->Args({3, 2, 0})
    ->Args({0, 4, 1})
    ->Args({3, 4, 1});

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
