// SPDX-License-Identifier: GPL-3.0-or-later
// A replay run from the start menu on the simulated PC: wall time per virtual second of
// replay, for an empty file (rewound every other tick) and a 100 KB one.
#include <benchmark/benchmark.h>

#include <string>

#include "host/formats/key_names.h"
#include "platform/timer_clock.h"
#include "shell/main_menu.h"
#include "support/sim_machine.h"

namespace torvak {
namespace {

constexpr double kReplaySeconds = 20.0;

void press_at(test::SimMachine& m, double t, std::string_view name) {
  const auto key = key_by_name(name);
  m.host.key_at(test::SimMachine::seconds(t), key->character, key->scan_code);
}

void BM_ReplayRun(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  std::string file(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) file[i] = static_cast<char>((i * 7) & 0xFF);
  for (auto _ : state) {
    state.PauseTiming();
    test::SimMachine m;
    m.pc.set_port_observer(nullptr);
    m.dir.write("RX.HRX", file);
    press_at(m, 1.1, "2");
    press_at(m, 1.15, "ENTER");
    double t = 1.3;
    for (const char c : std::string("RX.HRX")) press_at(m, t += 0.01, std::string(1, c));
    press_at(m, t += 0.01, "ENTER");
    press_at(m, t + kReplaySeconds, "ESC");
    press_at(m, t + kReplaySeconds + 0.1, "4");
    press_at(m, t + kReplaySeconds + 0.15, "ENTER");
    state.ResumeTiming();
    run_program(m.program);
  }
  state.counters["replay_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kReplaySeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReplayRun)->ArgName("bytes")->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
