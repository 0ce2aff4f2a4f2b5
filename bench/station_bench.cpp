// SPDX-License-Identifier: GPL-3.0-or-later
// The costs a user feels outside the tick: loading and saving Torvak.ini at start and end,
// and an F4 replay skip of 1,000,000 bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/timer_clock.h"
#include "shell/settings.h"
#include "station/capture_replay.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

void BM_SettingsLoad(benchmark::State& state) {
  test::SimMachine m;
  save_settings(m.program);  // a full file of defaults to read
  for (auto _ : state) load_settings(m.program);
}
BENCHMARK(BM_SettingsLoad);

void BM_SettingsSave(benchmark::State& state) {
  test::SimMachine m;
  for (auto _ : state) save_settings(m.program);
}
BENCHMARK(BM_SettingsSave);

void BM_ReplaySkip1e6(benchmark::State& state) {
  test::SimMachine m;
  m.dir.write("BIG.HRX", std::string(2'500'000, '\x80'));
  Program& p = m.program;
  p.replay.replay_file = m.pc.file_open("BIG.HRX", "rb");
  int64_t virtual_cycles = 0;
  for (auto _ : state) {
    const int64_t before = m.pc.now();
    skip_replay(p, 1'000'000);
    virtual_cycles += m.pc.now() - before;
    if (p.replay.replay_pos > 1'400'000) {  // start again before the end: a full skip each time
      close_replay(p);
      p.replay.replay_file = m.pc.file_open("BIG.HRX", "rb");
      p.replay.replay_pos = 0;
    }
  }
  state.counters["virtual_s"] = static_cast<double>(virtual_cycles) /
                                static_cast<double>(kTimerInputHz) /
                                static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReplaySkip1e6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
