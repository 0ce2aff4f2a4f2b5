// SPDX-License-Identifier: GPL-3.0-or-later
// The picture key: the screen as a PNG under a new name with the date and time.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "host/live/frame_exchange.h"

namespace torvak {

// "torvak-2026-12-25-031501.png" for local time `when`; a later `attempt` (1, 2, ...)
// for the same second gives "torvak-2026-12-25-031501-2.png", "-3", ...
std::string picture_name(const std::tm& when, int attempt = 0);

// Writes `frame` into `dir` under the first of those names that no file has yet; an
// existing file is never replaced. Returns the name used, or an empty string with the
// reason in `error` (a file it could not finish is removed).
std::string save_picture(const std::filesystem::path& dir, const std::tm& when, const Frame& frame,
                         std::string& error);

}  // namespace torvak
