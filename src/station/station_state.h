// State of the station run: flags, transmit text, message feed, capture and replay.
#pragma once

#include <cstdint>

namespace torvak {

struct StationFlags {
  int16_t status_dirty = 0;
  int16_t stats_shown = 0;
  int16_t station_running = 0;  // from the start steps to the end of the exit steps
};

struct TxText {
  char tx_text[69] = {};  // at most 68 characters, head at index 0, NUL-terminated
  int16_t tx_len = 0;
  int16_t tx_text_dirty = 1;
  // Length of the text as the row last showed it; only the editor uses it.
  int16_t tx_shown_len = 0;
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
  int16_t replay_mode = 0;
  char replay_name[21] = {};
  int16_t replay_file = -1;
  uint32_t replay_pos = 0;
  int32_t replay_countdown = 0;
};

}  // namespace torvak
