// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/capture_replay.h"

#include <cstdio>

#include "program/program.h"
#include "program/text_screen.h"
#include "shell/input_field.h"
#include "station/station_loop.h"

namespace torvak {

namespace {

constexpr int32_t kCountEvery = 200;  // bytes between two "Pixels:" counts

// Back to the first byte. If the file cannot be opened again there is no sample source
// left: replay_file stays -1 and nothing more is drawn until ESC.
void rewind_replay(Program& p) {
  Replay& r = p.replay;
  p.pc.file_close(r.replay_file);
  r.replay_file = p.pc.file_open(r.replay_name, "rb");
  r.replay_pos = 0;
  r.replay_countdown = kCountEvery;
}

}  // namespace

void toggle_capture(Program& p) {
  Capture& c = p.capture;
  p.shell.key_code = kNoKey;
  if (c.capture_open) {
    close_capture(p);
    return;
  }
  if (c.capture_name[0] == '\0') return;
  c.capture_file = p.pc.file_open(c.capture_name, "ab");
  if (c.capture_file < 0) {
    c.capture_name[0] = '\0';
    return;
  }
  c.capture_open = 1;
}

void capture_sample(Program& p, int16_t sample) {
  if (!p.capture.capture_open) return;
  // A capture that can no longer be written (disk full, file gone) stops at once, so the
  // indicator does not claim a capture that is not on disk.
  if (!p.pc.file_write_byte(p.capture.capture_file, static_cast<uint8_t>(sample & 0xFF))) {
    close_capture(p);
    p.station.status_dirty = 1;
  }
}

void close_capture(Program& p) {
  Capture& c = p.capture;
  if (!c.capture_open) return;
  c.capture_name[0] = '\0';
  p.pc.file_close(c.capture_file);
  c.capture_file = -1;
  c.capture_open = 0;
}

bool next_replay_sample(Program& p, int16_t& sample) {
  Replay& r = p.replay;
  if (r.replay_file < 0) return false;
  if (p.timer.wait_ticks != 0) return false;
  p.timer.wait_ticks = 1;  // wait a tick before the next: one sample per tick
  if (p.pc.file_eof(r.replay_file)) {
    rewind_replay(p);
    return false;
  }
  const int byte = p.pc.file_read_byte(r.replay_file);
  if (byte < 0) return false;  // the next call finds the end and rewinds
  ++r.replay_pos;
  if (--r.replay_countdown == 0) {
    r.replay_countdown = kCountEvery;
    std::snprintf(p.shell.line_buf, sizeof p.shell.line_buf, "Pixels:  %lu               ",
                  static_cast<unsigned long>(r.replay_pos));
    print_at(p, p.layout.text_row, 8, p.shell.line_buf);
  }
  sample = static_cast<int16_t>(byte);
  return true;
}

void skip_replay(Program& p, int32_t count) {
  Replay& r = p.replay;
  for (int32_t i = 0; i < count; ++i) {
    if (r.replay_file < 0) return;
    if (p.pc.file_eof(r.replay_file)) {
      rewind_replay(p);
      return;
    }
    if (p.pc.file_read_byte(r.replay_file) < 0) continue;  // the end: rewound next round
    ++r.replay_pos;
    if (--r.replay_countdown == 0) r.replay_countdown = kCountEvery;
  }
}

void close_replay(Program& p) {
  if (p.replay.replay_file < 0) return;
  p.pc.file_close(p.replay.replay_file);
  p.replay.replay_file = -1;
}

void replay_menu(Program& p) {
  reset_text_screen(p, 25);
  draw_box(p, 1, 1, 14, 80);
  print_at(p, 2, 25, "REPLAY SAVED HELL DATA");
  print_at(p, 3, 25, "======================");
  print_at(p, 5, 3, "RECEIVED HELL DATA CAN BE STORED BY PRESSING F11 OR F12.");
  print_at(p, 6, 3, "THE DATA IS STORED IN HELLRX1.HRX (F11) OR HELLRX2.HRX (F12).");
  print_at(p, 7, 3, "YOU CAN RENAME OR DELETE THE FILES IN DOS.");
  print_at(p, 8, 3, "THE FUNCTION KEYS F7, F8, F9 CAN BE USED IN REPLAY MODE.");
  print_at(p, 10, 3, "GIVE THE NAME OF THE FILE YOU WANT TO REPLAY (OR PRESS ESCAPE).");
  print_at(p, 12, 3, "FILENAME:   ");

  Replay& r = p.replay;
  input_name_field(p, 12, 13, 20, r.replay_name);
  if (r.replay_name[0] == kKeyEsc) return;

  r.replay_file = p.pc.file_open(r.replay_name, "rb");
  if (r.replay_file < 0) {
    std::snprintf(p.shell.line_buf, sizeof p.shell.line_buf, "CANNOT FIND FILE: %s", r.replay_name);
    print_at(p, 18, 3, p.shell.line_buf);
    print_at(p, 20, 3, "PRESS ANY KEY TO CONTINUE");
    do {
      poll_key(p);
    } while (p.shell.key_code == kNoKey);
    return;
  }

  r.replay_pos = 0;
  r.replay_countdown = kCountEvery;
  r.replay_mode = 1;
  run_station(p);
  close_replay(p);
}

}  // namespace torvak
