// SPDX-License-Identifier: GPL-3.0-or-later
// The station's status for the window title, read from the program's state.
#pragma once

#include "host/live/station_status.h"

namespace torvak {

struct Program;

// On the program's thread only.
StationStatus read_station_status(const Program& program);

}  // namespace torvak
