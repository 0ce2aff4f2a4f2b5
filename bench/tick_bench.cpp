// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one tick on the simulated PC, in each mode of the engine: the handler's
// work with the PC's delivery of the interrupt and the port accesses it makes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/cw_keyer.h"
#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "host/band/sim_radio.h"
#include "support/sim_machine.h"
#include "tables/glyph_table.h"
#include "tables/morse_table.h"

namespace torvak {
namespace {

enum class Mode { kOnOff, kPulseWidth, kHell, kCw };

void refill(Program& p) {
  if (p.text.tx_len > 8) return;
  std::strcpy(p.text.tx_text, "CQ CQ DE TORVAK 5NN ");
  p.text.tx_len = static_cast<int16_t>(std::strlen(p.text.tx_text));
}

void BM_Tick(benchmark::State& state, Mode mode) {
  test::SimMachine m;
  SimRadio radio;
  m.pc.plug_lpt(&radio);
  m.pc.set_port_observer(nullptr);  // the record would grow without end
  radio.set_level(0, 0.5);          // a 250-count converter pulse
  radio.set_noise(0, 0.1);
  Program& p = m.program;
  p.shell.lpt_base = 0x378;
  p.shell.lpt_status_port = 0x379;
  build_glyph_table(p.glyphs);
  build_morse_table(p.morse);
  p.settings.detector = mode == Mode::kOnOff ? Detector::kOnOff : Detector::kConverter;
  derive_tick_timing(p);
  compute_cw_timing(p);
  switch_to_receive(p);
  install_tick_timer(p);
  if (mode == Mode::kHell || mode == Mode::kCw) {
    refill(p);
    p.tx.requested_mode = mode == Mode::kHell ? TxMode::kHell : TxMode::kCw;
    p.tx.mode_change_pending = 1;
    switch_to_transmit(p);
  }
  const int64_t period = m.pc.counter0_divisor();
  for (auto _ : state) {
    m.pc.idle_until(m.pc.now() + period);
    refill(p);
    p.ring.ring_read = p.ring.ring_write;  // drained, as the display would
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["virtual_s"] =
      static_cast<double>(m.pc.now()) / static_cast<double>(kTimerInputHz);
}

BENCHMARK_CAPTURE(BM_Tick, receive_on_off, Mode::kOnOff);
BENCHMARK_CAPTURE(BM_Tick, receive_pulse_width, Mode::kPulseWidth);
BENCHMARK_CAPTURE(BM_Tick, hell_transmit, Mode::kHell);
BENCHMARK_CAPTURE(BM_Tick, cw_transmit, Mode::kCw);

}  // namespace
}  // namespace torvak

BENCHMARK_MAIN();
