// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tick_timer.h"

#include <cmath>
#include <cstdint>

#include "engine/cw_keyer.h"
#include "engine/hell_tx.h"
#include "engine/line_control.h"
#include "engine/sampling.h"
#include "platform/pc_ports.h"
#include "program/program.h"

namespace torvak {

namespace {

// The timer's input clock period in microseconds, as the divisor arithmetic uses it.
constexpr double kTimerPeriodUs = 0.838095;

}  // namespace

void derive_tick_timing(Program& p) {
  Timing& t = p.timing;
  t.ticks_per_symbol = static_cast<int16_t>(2 * p.settings.resolution);
  t.half_symbol_ticks = static_cast<int16_t>(t.ticks_per_symbol / 2);
  t.tick_ms = p.settings.symbolrate_ms / static_cast<float>(t.ticks_per_symbol);
}

TickDivisor tick_divisor(float tick_ms) {
  const double x = 1000.0 * static_cast<double>(tick_ms) / kTimerPeriodUs;
  const float x_high = static_cast<float>(x / 256.0);
  const double high = std::floor(static_cast<double>(x_high));
  const float x_low = static_cast<float>(x - 256.0 * high);
  const double low = std::floor(static_cast<double>(x_low));
  // Just below a multiple of 256 counts the 32-bit quotient rounds up to the next
  // whole number and the low part comes out as -1: carry it back, so the divisor
  // stays floor(x) instead of gaining 256 counts.
  const int32_t divisor = static_cast<int32_t>(high) * 256 + static_cast<int32_t>(low);
  return TickDivisor{static_cast<uint8_t>((divisor >> 8) & 0xFF),
                     static_cast<uint8_t>(divisor & 0xFF)};
}

void install_tick_timer(Program& p) {
  TickTimer& timer = p.timer;
  if (timer.timer_installed == 1) return;
  const TickDivisor divisor = tick_divisor(p.timing.tick_ms);
  p.pc.cli();
  timer.saved_tick_vector = p.pc.get_vector8();
  p.pc.set_vector8(InterruptVector{&tick_handler, &p});
  p.pc.outb(pc_port::kTimerCommand, pc_port::kCounter0RateGenerator);
  p.pc.outb(pc_port::kCounter0, divisor.low);
  p.pc.outb(pc_port::kCounter0, divisor.high);
  p.pc.sti();
  timer.timer_installed = 1;
}

void remove_tick_timer(Program& p) {
  TickTimer& timer = p.timer;
  if (timer.timer_installed == 0) return;
  p.pc.cli();
  p.pc.set_vector8(timer.saved_tick_vector);
  // The system's own rate: divisor 0, which the counter takes as 65536.
  p.pc.outb(pc_port::kTimerCommand, pc_port::kCounter0RateGenerator);
  p.pc.outb(pc_port::kCounter0, 0x00);
  p.pc.outb(pc_port::kCounter0, 0x00);
  p.pc.sti();
  timer.timer_installed = 0;
}

void tick_handler(void* context) {
  Program& p = *static_cast<Program*>(context);
  // End of interrupt first: a tick that falls due while this one is busy is held
  // pending by the controller and taken once interrupts are enabled again.
  p.pc.outb(pc_port::kPicCommand, pc_port::kEndOfInterrupt);
  if (p.timer.wait_ticks != 0) --p.timer.wait_ticks;
  if (p.replay.replay_mode != 0) return;

  TxState& tx = p.tx;
  if (tx.tune_ticks > 1) {
    --tx.tune_ticks;
  } else if (tx.tune_ticks == 1) {
    tx.tune_ticks = 0;
    set_line_state(p, LineState::kTxStandby);
  } else if (tx.tx_mode == TxMode::kHell) {
    hell_step(p);
  } else if (tx.tx_mode == TxMode::kCw) {
    cw_step(p);
  }

  int16_t sample = 0;
  if (take_sample(p, sample)) ring_push(p, sample);
}

void ring_push(Program& p, int16_t sample) {
  SampleRing& ring = p.ring;
  ring.sample_ring[ring.ring_write] = sample;
  ring.ring_write = static_cast<int16_t>((ring.ring_write + 1) & 255);
  ring.sample_ring[ring.ring_write] = -1;
}

}  // namespace torvak
