// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sampling.h"

#include "platform/lpt_wiring.h"
#include "platform/pc_ports.h"
#include "program/program.h"

namespace torvak {

namespace {

// Status register bit 5, connector pin 12: the detector's output.
constexpr uint8_t kDetectorBit = lpt_wiring::kDetectorBit;
// Data register bit 7: low starts a conversion of the pulse-width converter.
constexpr uint16_t kConvertBit = lpt_wiring::kConvertLine;
constexpr int16_t kFullSignal = 4096;

uint16_t latch_counter0(Pc& pc) {
  pc.outb(pc_port::kTimerCommand, pc_port::kLatchCounter0);
  const uint8_t low = pc.inb(pc_port::kCounter0);
  const uint8_t high = pc.inb(pc_port::kCounter0);
  return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

bool take_sample(Program& p, int16_t& sample) {
  if (p.tx.tx_mode != TxMode::kReceive) {
    if (p.rx_during_tx == RxDuringTx::kOff) return false;
    if (p.rx_during_tx == RxDuringTx::kOwnKeying) {
      sample = p.tx.key_down == 1 ? kFullSignal : 0;
      return true;
    }
  }
  // Only 0 and 1 name a detector; the settings are held to them when loaded.
  sample = p.settings.detector == Detector::kOnOff ? sample_on_off(p) : sample_pulse_width(p);
  return true;
}

int16_t sample_on_off(Program& p) {
  const uint8_t status = p.pc.inb(p.shell.lpt_status_port);
  return (status & kDetectorBit) == 0 ? kFullSignal : 0;
}

int16_t sample_pulse_width(Program& p) {
  Pc& pc = p.pc;
  PulseWidth& pw = p.pulse;
  const uint16_t base = p.shell.lpt_base;

  // Data and status as one port pair; only the data byte is meant, and a standard port
  // ignores what lands on the status address.
  pc.outw(base, static_cast<uint16_t>(pc.inw(base) & 0x00FF & ~kConvertBit));

  // Counter 0 counts down, so a smaller count is later.
  pw.ad_start_count = latch_counter0(pc);
  pw.ad_deadline = static_cast<uint16_t>(pw.ad_start_count - p.settings.ad_offset - 255);
  for (;;) {
    pw.ad_end_count = latch_counter0(pc);
    if (pw.ad_end_count < pw.ad_deadline) break;  // time-out
    // A count above the start means the counter reloaded: the tick period is over. A
    // deadline of 0 or 1 (a late tick) is never undercut, since counter 0 never reads 0,
    // and without this a converter that keeps bit 5 high would hold the handler forever.
    // It reads as a time-out, never as a negative sample.
    if (pw.ad_end_count > pw.ad_start_count) {
      pw.ad_end_count = pw.ad_deadline;
      break;
    }
    if ((pc.inw(p.shell.lpt_status_port) & kDetectorBit) == 0) break;  // pulse over
  }

  pc.outw(base, static_cast<uint16_t>(pc.inw(base) | kConvertBit));
  return static_cast<int16_t>(static_cast<uint16_t>(pw.ad_start_count - pw.ad_end_count));
}

}  // namespace torvak
