// SPDX-License-Identifier: GPL-3.0-or-later
// The picture key: the screen as a PNG under a new name with the date and time, and the
// receive history beside it.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "host/live/frame_exchange.h"
#include "host/live/history_strip.h"

namespace torvak {

// "torvak-2026-12-25-031501.png" for local time `when`; a later `attempt` (1, 2, ...)
// for the same second gives "torvak-2026-12-25-031501-2.png", "-3", ...
std::string picture_name(const std::tm& when, int attempt = 0);

// Writes `frame` into `dir` under the first of those names that no file has yet; an
// existing file is never replaced. Returns the name used, or an empty string with the
// reason in `error` (a file it could not finish is removed).
std::string save_picture(const std::filesystem::path& dir, const std::tm& when, const Frame& frame,
                         std::string& error);

// The history as a PNG beside the screen's picture `screen_name`, named after it
// ("torvak-2026-12-25-031501-history.png"); never replaces a file. The name used, or an
// empty string with the reason in `error`.
std::string save_history_picture(const std::filesystem::path& dir, const std::string& screen_name,
                                 const HistoryStrip& history, std::string& error);

}  // namespace torvak
