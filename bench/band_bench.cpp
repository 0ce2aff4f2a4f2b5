// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated band costs the station: reading a transmission back from its keying
// (done once, as the line returns to receive), and one receive tick on the band while a
// station calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "host/band/hell_reader.h"
#include "host/band/sim_band.h"
#include "host/common/hell_rates.h"
#include "support/sim_machine.h"
#include "tables/glyph_table.h"

namespace torvak {
namespace {

// The keying of `characters` characters of text, as the station's transmitter keys them.
std::vector<KeyEdge> transmission(const GlyphTable& font, int64_t characters) {
  const std::string text = "CQ CQ DE PA0XYZ PA0XYZ K ";
  std::vector<KeyEdge> edges;
  bool carrier = false;
  int64_t half_dot = 0;
  for (int64_t i = 0; i < characters; ++i) {
    const char c = text[static_cast<size_t>(i) % text.size()];
    for (const char* glyph : {font.slot[static_cast<uint8_t>(c)], font.slot[1]}) {
      for (const char* d = glyph; *d >= '0' && *d <= '3'; ++d) {
        for (const bool keyed : {((*d - '0') & 2) != 0, ((*d - '0') & 1) != 0}) {
          if (keyed != carrier) edges.push_back({half_dot * 4868, keyed});
          carrier = keyed;
          ++half_dot;
        }
      }
    }
  }
  if (carrier) edges.push_back({half_dot * 4868, false});
  return edges;
}

void BM_ReadTransmission(benchmark::State& state) {
  GlyphTable font;
  build_glyph_table(font);
  const HellReader reader(font);
  const std::vector<KeyEdge> edges = transmission(font, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(reader.read(edges));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// A full transmit text, and a long message.
BENCHMARK(BM_ReadTransmission)->Arg(68)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BandTick(benchmark::State& state) {
  test::SimMachine m;
  SimBand band(1);
  band.set_on(0, true);
  m.pc.plug_lpt(&band);
  m.pc.set_port_observer(nullptr);  // the record would grow without end
  Program& p = m.program;
  p.shell.lpt_base = 0x378;
  p.shell.lpt_status_port = 0x379;
  p.settings.detector = state.range(0) == 0 ? Detector::kOnOff : Detector::kConverter;
  derive_tick_timing(p);
  switch_to_receive(p);
  install_tick_timer(p);
  // On the air: the first call comes within 10 s.
  m.pc.idle_until(m.pc.now() + 12 * kTimerInputHz);
  const int64_t period = m.pc.counter0_divisor();
  for (auto _ : state) {
    m.pc.idle_until(m.pc.now() + period);
    p.ring.ring_read = p.ring.ring_write;  // drained, as the display would
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BandTick)->ArgName("detector")->Arg(0)->Arg(1);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
