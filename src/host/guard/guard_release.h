// SPDX-License-Identifier: GPL-3.0-or-later
// What the keying guard does to each output it holds once the station is gone. Each
// reports, on failure, what it could not do.
#pragma once

#include <chrono>
#include <string>

namespace torvak::guard {

// Data byte F9h on the port (claiming it again if the station had let it go), then the
// descriptor closed.
bool release_parport(int fd, std::string& error);
// RTS and DTR lowered, then the descriptor closed.
bool release_serial(int fd, std::string& error);
// The rig reached again with the station's settings and its PTT released; tried until
// `limit` has passed, for a CAT port that the dying station has not quite let go yet.
bool release_rig(int model, const std::string& port, std::chrono::milliseconds limit,
                 std::string& error);

}  // namespace torvak::guard
