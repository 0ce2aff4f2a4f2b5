// SPDX-License-Identifier: GPL-3.0-or-later
// Capture files HELLRX1.HRX / HELLRX2.HRX and their replay.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

void toggle_capture(Program& p);
void capture_sample(Program& p, int16_t sample);
void close_capture(Program& p);
// False when there is no sample this time.
bool next_replay_sample(Program& p, int16_t& sample);
void skip_replay(Program& p, int32_t count);
void close_replay(Program& p);
void replay_menu(Program& p);

}  // namespace torvak
