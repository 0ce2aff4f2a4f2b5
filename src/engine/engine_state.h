// State of the real-time engine, shared by the tick handler and the foreground.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace torvak {

// Values derived from the settings when a station run starts.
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

inline constexpr uint8_t lpt_rx_byte = 0xF9;
inline constexpr uint8_t lpt_standby_byte = 0xF5;
inline constexpr uint8_t lpt_carrier_byte = 0xF6;

enum class TxMode : int16_t { kReceive = 0, kHell = 1, kCw = 2 };

// F10: what the raster shows while transmitting ("F10: TX-RX_OFF", "F10: TX-PC_INT",
// "F10: TX-RX_ON "): no samples, the station's own keying, or the detector as in receive.
enum class RxDuringTx : int16_t { kOff = 0, kOwnKeying = 1, kDetector = 2 };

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
  // 1 while the Morse character in progress is still the head of the text; the editor
  // clears it when it removes that character, so its end removes nothing typed since.
  int16_t cw_head_held = 0;
};

struct TickTimer {
  int16_t timer_installed = 0;
  InterruptVector saved_tick_vector{};
  int16_t wait_ticks = 0;
};

struct SampleRing {
  // Slot 0 (ring_read's first slot) starts as the end marker, so that a consumer that runs
  // before the first tick finds nothing rather than zeros.
  int16_t sample_ring[256] = {-1};
  int16_t ring_write = 0;
  int16_t ring_read = 0;
};

struct PulseWidth {
  uint16_t ad_start_count = 0;
  uint16_t ad_end_count = 0;
  uint16_t ad_deadline = 0;
};

struct TxStats {
  uint32_t hell_chars_sent = 0;
  uint32_t hell_ticks_total = 0;
  uint32_t hell_ticks_keyed = 0;
  uint32_t cw_chars_sent = 0;
  uint32_t cw_ticks_total = 0;
  uint32_t cw_ticks_keyed = 0;
};

}  // namespace torvak
