// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_control.h"

#include "platform/pc_ports.h"
#include "platform/timer_clock.h"
#include "program/program.h"

namespace torvak {

void set_line_state(Program& p, LineState state) {
  Pc& pc = p.pc;
  switch (state) {
    case LineState::kRx:
    case LineState::kTxStandby:
      pc.outb(pc_port::kSpeaker,
              static_cast<uint8_t>(pc.inb(pc_port::kSpeaker) & ~pc_port::kSpeakerBits));
      pc.outb(p.shell.lpt_base, state == LineState::kRx ? lpt_rx_byte : lpt_standby_byte);
      p.tx.key_down = 0;
      break;
    case LineState::kTxCarrier:
      if (p.settings.tone_on != 0) {
        pc.outb(pc_port::kSpeaker,
                static_cast<uint8_t>(pc.inb(pc_port::kSpeaker) | pc_port::kSpeakerBits));
      }
      pc.outb(p.shell.lpt_base, lpt_carrier_byte);
      p.tx.key_down = 1;
      break;
    default:
      break;
  }
}

void start_tune(Program& p) {
  if (p.tx.tx_mode == TxMode::kReceive || p.tx.cur_symbol != 0) return;
  p.pc.cli();
  set_line_state(p, LineState::kTxCarrier);
  p.tx.tune_ticks = static_cast<int16_t>(1.0f + 1000.0f / p.timing.tick_ms);
  p.pc.sti();
}

void switch_to_receive(Program& p) {
  p.tx.mode_change_pending = 0;
  p.pc.cli();
  p.tx.tune_ticks = 0;
  set_line_state(p, LineState::kRx);
  p.tx.tx_mode = TxMode::kReceive;
  p.pc.sti();
}

void switch_to_transmit(Program& p) {
  Pc& pc = p.pc;
  TxState& tx = p.tx;
  tx.mode_change_pending = 0;
  pc.cli();
  set_line_state(p, LineState::kTxStandby);
  p.timer.wait_ticks = static_cast<int16_t>(100.0f / p.timing.tick_ms);

  const int32_t divisor = static_cast<int32_t>(kTimerInputHz) / p.settings.tone_freq;
  pc.outb(pc_port::kTimerCommand, pc_port::kCounter2SquareWave);
  pc.outb(pc_port::kCounter2, static_cast<uint8_t>(divisor & 0xFF));
  pc.outb(pc_port::kCounter2, static_cast<uint8_t>((divisor / 256) & 0xFF));

  // The line stays in standby about 100 ms while the tick handler counts down.
  for (;;) {
    pc.cli();
    const int16_t left = p.timer.wait_ticks;
    pc.sti();
    if (left == 0) break;
    pc.halt();
  }

  pc.cli();
  // The old transmitter went on keying during the wait; an idle CW keyer would
  // otherwise hold a carrier it did not key for as long as the text stays empty.
  if (tx.key_down == 1) set_line_state(p, LineState::kTxStandby);
  tx.glyph_pos = 0;
  tx.symbol_tick = p.timing.ticks_per_symbol;
  tx.column_digits_left = 14;
  tx.cur_symbol = 0;
  tx.cw_element_ticks = 0;
  tx.tx_mode = tx.requested_mode;
  pc.sti();
}

}  // namespace torvak
