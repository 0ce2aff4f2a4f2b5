// SPDX-License-Identifier: GPL-3.0-or-later
// State of the real-time engine, shared by the tick handler and the foreground.
//
// Each record carries a sharing map: who writes each field, who reads it, and which
// changes are made with interrupts off. "Handler" is the tick handler with the
// transmitters and sampling it runs (interrupts off throughout); "foreground" is
// everything else. A single 16-bit word is read and written in one access, so plain
// stores of one word need no masking; a change of several fields that the handler reads
// together is made with interrupts off.
#pragma once

#include <cstdint>

#include "platform/lpt_wiring.h"
#include "platform/pc.h"

namespace torvak {

// Values derived from the settings when a station run starts.
//
//   field                 written by                              read by
//   ticks_per_symbol,     foreground, before the handler is       handler (Hell), the switch
//     half_symbol_ticks,    installed (derive_tick_timing)          to transmit, the raster
//     tick_ms
//   samples_per_column,   foreground: the raster set-up, and F9   raster
//     column_width          between two lines
//   cw_dot_ticks,         foreground at every status redraw       handler (CW keyer), which
//     cw_dash_ticks,        (compute_cw_timing), plain stores       loads only their low words;
//     cw_gap_ticks                                                  a new speed counts from
//                                                                   the next element
struct Timing {
  int16_t ticks_per_symbol = 0;
  int16_t half_symbol_ticks = 0;
  float tick_ms = 0.0f;
  int16_t samples_per_column = 0;
  int16_t column_width = 0;
  int32_t cw_dot_ticks = 0;
  int32_t cw_dash_ticks = 0;
  int32_t cw_gap_ticks = 0;
};

// The printer-port line: receive, transmit without carrier, transmit with the carrier keyed.
enum class LineState : int16_t { kRx = 0, kTxStandby = 1, kTxCarrier = 2 };

inline constexpr uint8_t lpt_rx_byte = lpt_wiring::kReceiveByte;
inline constexpr uint8_t lpt_standby_byte = lpt_wiring::kStandbyByte;
inline constexpr uint8_t lpt_carrier_byte = lpt_wiring::kCarrierByte;

enum class TxMode : int16_t { kReceive = 0, kHell = 1, kCw = 2 };

// F10: what the raster shows while transmitting ("F10: TX-RX_OFF", "F10: TX-PC_INT",
// "F10: TX-RX_ON "): no samples, the station's own keying, or the detector as in receive.
enum class RxDuringTx : int16_t { kOff = 0, kOwnKeying = 1, kDetector = 2 };

//   field                 written by                              read by
//   tx_mode               foreground, interrupts off              handler every tick;
//                           (switch_to_receive, switch_to_          foreground (F4, the
//                           transmit)                               status row), unmasked
//   requested_mode,       foreground (F1..F3, the switch)         foreground
//     mode_change_pending
//   cur_symbol,           handler (the transmitters); the         handler; the foreground
//     glyph_pos,            foreground resets them with             reads cur_symbol for F4
//     symbol_tick,          interrupts off at the end of
//     column_digits_left,   switch_to_transmit
//     cw_element_ticks
//   cur_digit             handler                                 handler
//   double_figs           foreground (F5), plain store            handler (Hell)
//   key_down              set_line_state: in the handler, or in   handler (statistics, CW
//                           the foreground with interrupts off      keyer, own-keying samples)
//                           or no handler installed
//   tune_ticks            foreground with interrupts off          handler, which counts it
//                           (start_tune, switch_to_receive)         down and ends the tune
struct TxState {
  TxMode tx_mode = TxMode::kReceive;
  TxMode requested_mode = TxMode::kReceive;
  int16_t mode_change_pending = 0;
  uint8_t cur_symbol = 0;
  int16_t glyph_pos = 0;
  int16_t symbol_tick = 0;
  int16_t column_digits_left = 0;
  int16_t double_figs = 0;
  int16_t cur_digit = 0;
  int16_t key_down = 0;
  int16_t tune_ticks = 0;
  uint16_t cw_element_ticks = 0;
};

//   field                 written by                              read by
//   timer_installed,      foreground (install_tick_timer,         foreground
//     saved_tick_vector     remove_tick_timer; the vector with
//                           interrupts off)
//   wait_ticks            foreground starts a wait; the handler   foreground, until it is 0
//                           counts it down to 0, one a tick
//
// wait_ticks is the foreground's one wait, in ticks. Two waits use it and never at once,
// since a replay run has no transmit switch: the 100 ms standby before transmitting
// (switch_to_transmit reads it with interrupts off) and replay's wait of one tick after
// each sample it hands over (next_replay_sample, a plain one-word store and read).
struct TickTimer {
  int16_t timer_installed = 0;
  InterruptVector saved_tick_vector{};
  int16_t wait_ticks = 0;
};

//   field                 written by                              read by
//   sample_ring,          handler (ring_push: the sample, then    raster (draw_samples),
//     ring_write            the end marker in the next slot)        slots read unmasked
//   ring_read             raster                                  raster
//
// One producer, one consumer, and the end marker written after the sample: no change
// needs interrupts off.
struct SampleRing {
  // Slot 0 (ring_read's first slot) starts as the end marker, so that a consumer that runs
  // before the first tick finds nothing rather than zeros.
  int16_t sample_ring[256] = {-1};
  int16_t ring_write = 0;
  int16_t ring_read = 0;
};

// The pulse-width converter's working values: handler only (sample_pulse_width).
struct PulseWidth {
  uint16_t ad_start_count = 0;
  uint16_t ad_end_count = 0;
  uint16_t ad_deadline = 0;
};

// Transmit statistics.
//
//   field                 written by                              read by
//   all six counters      handler counts them up; the foreground  foreground (the statistics
//                           zeroes all six with interrupts off      row), unmasked: a torn
//                           (PgUp)                                  value garbles one pass
struct TxStats {
  uint32_t hell_chars_sent = 0;
  uint32_t hell_ticks_total = 0;
  uint32_t hell_ticks_keyed = 0;
  uint32_t cw_chars_sent = 0;
  uint32_t cw_ticks_total = 0;
  uint32_t cw_ticks_keyed = 0;
};

}  // namespace torvak
