// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_menu.h"

#include <cstdio>
#include <cstring>

#include "program/program.h"
#include "program/text_screen.h"
#include "shell/help_pages.h"
#include "shell/input_field.h"
#include "station/capture_replay.h"
#include "station/station_loop.h"

namespace torvak {

namespace {

// BIOS data-area word 0040:0008: I/O address of the first parallel port.
constexpr uint16_t kLpt1Offset = 0x0008;

void draw_main_menu(Program& p) {
  draw_box(p, 1, 1, 9, 80);
  print_at(p, 3, 30, "VORANDEL");
  print_at(p, 5, 35, "TORVAK");
  print_at(p, 7, 31, "V1.1 26-05-2000");
  draw_box(p, 13, 1, 20, 31);
  print_at(p, 14, 4, "1. START HELL");
  print_at(p, 15, 4, "2. REPLAY");
  print_at(p, 16, 4, "3. EXPLANATION");
  print_at(p, 17, 4, "4. END");
}

double clock_seconds(Program& p) {
  const DosTime now = p.pc.dos_time();
  return static_cast<double>(now.seconds) + static_cast<double>(now.millis) / 1000.0;
}

// Leaves the station, and a replay file, the way ESC and the replay menu would
// have, when the host stopped the program in the middle of them.
void leave_after_quit(Program& p) {
  if (p.station.station_running) leave_station(p);
  close_replay(p);
}

}  // namespace

void wait_seconds(Program& p, float seconds) {
  const double deadline = clock_seconds(p) + static_cast<double>(seconds);
  while (clock_seconds(p) < deadline) {
  }
}

void main_menu(Program& p) {
  Shell& shell = p.shell;
  shell.menu_choice = 0;
  while (shell.menu_choice != 4) {
    reset_text_screen(p, 25);
    draw_main_menu(p);
    input_number_field(p, 19, 4, 1, shell.choice_text);
    shell.menu_choice = decimal_int16(shell.choice_text);
    if (shell.menu_choice == 1) {
      p.replay.replay_mode = 0;
      run_station(p);
      shell.menu_choice = 0;
    }
    if (shell.menu_choice == 2) {
      replay_menu(p);
      shell.menu_choice = 0;
    }
    if (shell.menu_choice == 3) {
      show_help(p);
      shell.menu_choice = 0;
    }
  }
}

void run_program(Program& p) {
  Shell& shell = p.shell;
  shell.text_screen_colour = 7;
  shell.text_screen_background = 9;
  shell.lpt_base = p.pc.bios_data_word(kLpt1Offset);
  shell.lpt_status_port = static_cast<uint16_t>(shell.lpt_base + 1);
  reset_text_screen(p, 25);
  std::snprintf(shell.line_buf, sizeof shell.line_buf, "LPT1 adres: %xH",
                static_cast<unsigned>(shell.lpt_base));
  print_at(p, 10, 10, shell.line_buf);
  build_morse_table(p.morse);
  build_glyph_table(p.glyphs);
  std::memset(shell.blank_line, ' ', 69);
  shell.blank_line[69] = 0;
  load_settings(p);
  wait_seconds(p, 1.0f);
  try {
    main_menu(p);
  } catch (const HostQuit&) {
    leave_after_quit(p);
  }
  save_settings(p);
  shell.text_screen_colour = 7;
  shell.text_screen_background = 0;
  reset_text_screen(p, 25);
}

}  // namespace torvak
