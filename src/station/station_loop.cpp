// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station_loop.h"

#include <cstdio>
#include <cstring>

#include "display/grey_palette.h"
#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/cw_keyer.h"
#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "program/program.h"
#include "program/text_screen.h"
#include "station/capture_replay.h"
#include "station/tx_editor.h"

namespace torvak {

namespace {

int16_t toggled(int16_t flag) { return flag == 0 ? 1 : 0; }

// 0, 1, 2, then back to 0.
int16_t next_of_three(int16_t value) {
  const int16_t next = static_cast<int16_t>(value + 1);
  return next > 2 ? 0 : next;
}

// F10: no samples, the own keying, the detector, then no samples again.
RxDuringTx next_rx_during_tx(RxDuringTx choice) {
  switch (choice) {
    case RxDuringTx::kOff:
      return RxDuringTx::kOwnKeying;
    case RxDuringTx::kOwnKeying:
      return RxDuringTx::kDetector;
    default:
      return RxDuringTx::kOff;
  }
}

void print_status_rows(Program& p) {
  const ScreenLayout& l = p.layout;
  const Settings& s = p.settings;
  if (p.replay.replay_mode) {
    print_at(p, l.text_row, 3, "RP");
    print_at(p, l.keys1_row, 3, "F1: +1e3");
    print_at(p, l.keys1_row, 17, "F2: +1e4");
    print_at(p, l.keys1_row, 30, "F3: +1e5");
    print_at(p, l.keys1_row, 43, "F4: +1e6");
  } else {
    static constexpr const char* kModeText[] = {"RX", "TX", "CW"};
    print_at(p, l.text_row, 3, kModeText[static_cast<int>(p.tx.tx_mode)]);
    std::snprintf(p.shell.line_buf, sizeof p.shell.line_buf, "W%.0f", static_cast<double>(s.wpm));
    print_at(p, l.keys1_row, 76, p.shell.line_buf);
    print_at(p, l.keys1_row, 3, "F1: HELL RX");
    print_at(p, l.keys1_row, 17, "F2: HELL TX ");
    print_at(p, l.keys1_row, 30, "F3: CW TX ");
    print_at(p, l.keys1_row, 43, "F4: TUNE");
    print_at(p, l.keys1_row, 58, p.tx.double_figs == 0 ? "F5: NORMAL FIGS" : "F5: DOUBLE FIGS");
    print_at(p, l.keys2_row, 3, s.tone_on == 0 ? "F6: TONE OFF" : "F6: TONE ON ");
    static constexpr const char* kRxDuringTx[] = {"F10: TX-RX_OFF", "F10: TX-PC_INT",
                                                  "F10: TX-RX_ON "};
    print_at(p, l.keys2_row, 58, kRxDuringTx[static_cast<int>(p.rx_during_tx)]);
  }
  print_at(p, l.keys2_row, 17, "F7: INV SCRN ");
  static constexpr const char* kDetScale[] = {"F8: NORMAL ", "F8: WEAK   ", "F8: STRONG "};
  print_at(p, l.keys2_row, 30, kDetScale[s.det_scale]);
  print_at(p, l.keys2_row, 43, s.extra_res == 1 ? "F9: WIDE FIGS" : "F9: NARR FIGS");
  char indicator[3] = {' ', ' ', '\0'};
  if (p.capture.capture_open) {
    indicator[0] = 'S';
    indicator[1] = p.capture.capture_name[6];  // the digit of HELLRX1.HRX / HELLRX2.HRX
  }
  print_at(p, l.keys2_row, 76, indicator);
}

void redraw_status(Program& p) {
  p.station.status_dirty = 0;
  p.text.tx_text_dirty = 1;
  p.pc.display_cursor(false);
  compute_cw_timing(p);
  print_status_rows(p);
}

// One statistics half: shown only once its sending time exceeds 100 ticks. The counters
// are read without masking; a torn value only garbles this one pass's text.
void print_stats_part(Program& p, uint32_t total, uint32_t keyed, uint32_t chars,
                      const char* format, int16_t col) {
  if (total <= 100) return;
  const float percent = static_cast<float>(keyed) / static_cast<float>(total) * 100.0f;
  std::snprintf(p.shell.line_buf, sizeof p.shell.line_buf, format, static_cast<double>(percent),
                static_cast<unsigned long>(chars));
  print_at(p, p.layout.stats_row, col, p.shell.line_buf);
}

void print_stats_row(Program& p) {
  if (!p.station.stats_shown) return;
  const TxStats& st = p.stats;
  print_stats_part(p, st.hell_ticks_total, st.hell_ticks_keyed, st.hell_chars_sent,
                   "%.1f PCT / %lu Hellchar.        ", 2);
  print_stats_part(p, st.cw_ticks_total, st.cw_ticks_keyed, st.cw_chars_sent,
                   "%.1f PCT    %lu CWchar.        ", 40);
}

void request_mode(Program& p, TxMode mode) {
  p.tx.requested_mode = mode;
  p.tx.mode_change_pending = 1;
  p.station.status_dirty = 1;
  p.shell.key_code = kNoKey;
}

void handle_normal_keys(Program& p) {
  KeyCode& key = p.shell.key_code;
  if (key == kKeyF1) request_mode(p, TxMode::kReceive);
  if (key == kKeyF2) request_mode(p, TxMode::kHell);
  if (key == kKeyF3) request_mode(p, TxMode::kCw);
  if (key == kKeyF4 && p.tx.tx_mode != TxMode::kReceive && p.tx.cur_symbol == 0) {
    start_tune(p);
    key = kNoKey;
  }
  if (key == kKeyF5) {
    p.tx.double_figs = toggled(p.tx.double_figs);
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyF6) {
    p.settings.tone_on = toggled(p.settings.tone_on);
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyF10) {
    p.rx_during_tx = next_rx_during_tx(p.rx_during_tx);
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key >= kKeyAlt1 && key <= kKeyAlt0) ask_message_file(p, key);
  if (key == kKeyHome) clear_tx_text(p);
  if (key == kKeyPgUp) {
    print_at(p, p.layout.stats_row, 2, p.shell.blank_line);
    p.pc.cli();
    p.stats = TxStats{};
    p.station.stats_shown = 1;
    p.pc.sti();
  }
  if (key == kKeyPgDn) {
    print_at(p, p.layout.stats_row, 2, p.shell.blank_line);
    p.station.stats_shown = 0;
  }
}

// The skips leave key_code set; nothing later in the pass reacts to these codes.
void handle_replay_keys(Program& p) {
  const KeyCode key = p.shell.key_code;
  if (key == kKeyF1) skip_replay(p, 1000);
  if (key == kKeyF2) skip_replay(p, 10000);
  if (key == kKeyF3) skip_replay(p, 100000);
  if (key == kKeyF4) skip_replay(p, 1000000);
}

void start_capture_key(Program& p, const char* name) {
  std::memcpy(p.capture.capture_name, name, sizeof p.capture.capture_name);
  toggle_capture(p);
  p.station.status_dirty = 1;
  p.shell.key_code = kNoKey;
}

void handle_common_keys(Program& p) {
  KeyCode& key = p.shell.key_code;
  Settings& s = p.settings;
  if (key == kKeyF7) {
    s.inv_screen = toggled(s.inv_screen);
    load_grey_palette(p);
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyF8) {
    s.det_scale = next_of_three(s.det_scale);
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyF9) {
    // While a width change waits for the raster, F9 does nothing.
    if (p.raster.pending_width_change == 0) {
      if (s.extra_res != 0) {
        s.extra_res = 0;
        p.raster.pending_width_change = -1;
      } else {
        s.extra_res = 1;
        p.raster.pending_width_change = 1;
      }
      p.station.status_dirty = 1;
      key = kNoKey;
    }
  }
  if (key == kKeyUp) {
    if (s.wpm < 30.0f) s.wpm += 1.0f;
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyDown) {
    if (s.wpm >= 11.0f) s.wpm -= 1.0f;
    p.station.status_dirty = 1;
    key = kNoKey;
  }
  if (key == kKeyF11) start_capture_key(p, "HELLRX1.HRX");
  if (key == kKeyF12) start_capture_key(p, "HELLRX2.HRX");
}

void carry_out_mode_switch(Program& p) {
  if (p.tx.mode_change_pending != 1) return;
  if (p.tx.requested_mode == TxMode::kReceive) {
    switch_to_receive(p);
  } else {
    switch_to_transmit(p);
  }
}

void start_station(Program& p) {
  p.station.station_running = 1;
  derive_tick_timing(p);
  init_raster_geometry(p);
  p.tx.requested_mode = TxMode::kReceive;
  switch_to_receive(p);
  p.station.status_dirty = 1;
  setup_station_screen(p);
  build_grey_tables(p);
  p.capture.capture_name[0] = '\0';
  set_raster_limits(p);
  install_tick_timer(p);
}

}  // namespace

void run_station(Program& p) {
  start_station(p);
  const bool replaying = p.replay.replay_mode != 0;
  for (;;) {
    if (p.station.status_dirty) redraw_status(p);
    poll_key(p);
    if (p.shell.key_code == kKeyEsc) break;
    if (replaying) {
      handle_replay_keys(p);
    } else {
      print_stats_row(p);
      handle_normal_keys(p);
    }
    handle_common_keys(p);
    carry_out_mode_switch(p);
    if (!replaying) edit_tx_text(p);
    draw_samples(p);
  }
  leave_station(p);
}

void leave_station(Program& p) {
  remove_tick_timer(p);
  set_line_state(p, LineState::kRx);
  close_message_file(p);
  close_capture(p);
  p.station.station_running = 0;
}

}  // namespace torvak
