// SPDX-License-Identifier: GPL-3.0-or-later
// What a keying output costs the tick handler: one change of the latch lines handed to a
// follower thread (an atomic store and a wake-up), with the thread busy following.
#include <benchmark/benchmark.h>

#include "host/rig/line_follower.h"

namespace torvak {
namespace {

class CountingSink final : public LineSink {
 public:
  void follow(LatchLines lines) override { followed += lines.carrier ? 1 : 0; }
  int followed = 0;
};

void BM_LineChangeHandedToTheFollower(benchmark::State& state) {
  CountingSink sink;
  LineFollower follower(sink);
  bool carrier = false;
  int64_t cycles = 0;
  for (auto _ : state) {
    carrier = !carrier;
    follower.lines_changed(++cycles, LatchLines{true, carrier});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineChangeHandedToTheFollower);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
