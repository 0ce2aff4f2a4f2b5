// SPDX-License-Identifier: GPL-3.0-or-later
// State of the station run: flags, message feed, capture and replay.
//
// Sharing map: the foreground's alone (the station loop, the editor, draw_samples for the
// capture), except replay_mode, which the tick handler reads on every tick. It is set
// before the handler is installed and stays as it is for the whole run, so it needs no
// masking.
#pragma once

#include <cstdint>

namespace torvak {

// Written by the station loop; status_dirty also by a capture that fails to write.
struct StationFlags {
  int16_t status_dirty = 0;
  int16_t stats_shown = 0;
  int16_t station_running = 0;  // from the start steps to the end of the exit steps
};

struct MessageFeed {
  char message_name[13] = {};
  int16_t message_open = 0;
  int16_t message_file = -1;
};

struct Capture {
  char capture_name[12] = {};
  int16_t capture_open = 0;
  int16_t capture_file = -1;
};

struct Replay {
  int16_t replay_mode = 0;  // the tick handler skips all but wait_ticks while it is 1
  char replay_name[21] = {};
  int16_t replay_file = -1;
  uint32_t replay_pos = 0;
  int32_t replay_countdown = 0;
};

}  // namespace torvak
