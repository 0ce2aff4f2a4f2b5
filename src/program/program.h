// SPDX-License-Identifier: GPL-3.0-or-later
// The station program's state: every subsystem's record in one object, so that a
// test can build a fresh station and two stations can live in one process.
//
// Two threads of control share it: the tick handler, which runs on every timer interrupt
// with interrupts off, and the foreground (menu, station loop, editor, raster). Each
// record's header holds its sharing map. In short, the handler writes TxState, the
// SampleRing, TxStats, PulseWidth, the head of TxText and wait_ticks; it reads Timing,
// the tables, rx_during_tx, replay_mode, the printer-port addresses and three settings
// (tone_on, detector, ad_offset). Everything else is the foreground's alone.
#pragma once

#include "display/display_state.h"
#include "engine/engine_state.h"
#include "platform/pc.h"
#include "program/tx_text.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "station/station_state.h"
#include "tables/glyph_table.h"
#include "tables/morse_table.h"

namespace torvak {

struct Program {
  explicit Program(Pc& machine) : pc(machine) {}

  Pc& pc;

  Shell shell;
  Settings settings;
  // Built at start-up, read-only afterwards (the transmitters read them).
  GlyphTable glyphs;
  MorseTable morse;

  Timing timing;
  TxState tx;
  TickTimer timer;
  SampleRing ring;
  PulseWidth pulse;
  // F10: the foreground's plain store, read by the handler's sampling step.
  RxDuringTx rx_during_tx = RxDuringTx::kOff;
  TxStats stats;

  ScreenLayout layout;
  GreyTables grey;
  Raster raster;

  StationFlags station;
  TxText text;
  MessageFeed message;
  Capture capture;
  Replay replay;
};

}  // namespace torvak
