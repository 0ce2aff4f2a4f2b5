// The station program's state: every subsystem's record in one object, so that a
// test can build a fresh station and two stations can live in one process.
#pragma once

#include "display/display_state.h"
#include "engine/engine_state.h"
#include "platform/pc.h"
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
  GlyphTable glyphs;
  MorseTable morse;

  Timing timing;
  TxState tx;
  TickTimer timer;
  SampleRing ring;
  PulseWidth pulse;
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
