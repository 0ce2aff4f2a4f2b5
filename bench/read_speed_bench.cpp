// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the text reader reads: ten minutes of a passband with three stations in
// noise, each sending a call, pausing and calling again, read whole (every signal found
// and read) and one signal alone. Items are seconds of audio: items_per_second is the
// reading's speed against real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/reader/keyed_text.h"
#include "host/reader/passband_reader.h"

namespace torvak::reader {
namespace {

constexpr double kSeconds = 600;

const std::vector<float>& passband() {
  static const std::vector<float> audio = [] {
    std::vector<float> mixed(static_cast<size_t>(kSeconds * 8000), 0.0f);
    const double tones[] = {700, 1100, 1600};
    for (int i = 0; i < 3; ++i) {
      test::Keying keying;
      keying.tone_hz = tones[i];
      keying.lead_seconds = 2 + i;
      const std::vector<float> call = test::key_text(
          "CQ CQ CQ DE PA" + std::to_string(i) + "XYZ PA" + std::to_string(i) + "XYZ PSE K",
          keying);
      for (size_t at = 0; at + call.size() < mixed.size(); at += call.size() + 8000 * (4 + i)) {
        for (size_t n = 0; n < call.size(); ++n) mixed[at + n] += call[n] / 3;
      }
    }
    test::Keying keying;
    keying.lead_seconds = 0;
    test::add_noise(mixed, keying, 0, 1);
    return mixed;
  }();
  return audio;
}

void BM_ReadPassband(benchmark::State& state) {
  const std::vector<float>& audio = passband();
  PassbandSettings settings;
  if (state.range(0) != 0) settings.tone_hz = 1100;
  size_t lines = 0;
  for (auto _ : state) {
    lines = read_passband(audio, 8000, settings).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSeconds));
}
BENCHMARK(BM_ReadPassband)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace torvak::reader

BENCHMARK_MAIN();
