// SPDX-License-Identifier: GPL-3.0-or-later
// The window title: what the station is doing, the receive tone and the audio
// detector's slant reading when there are received audio, and for a few seconds a
// notice (a picture saved, or why it was not).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/live/station_status.h"

namespace torvak {

// UTF-8, e.g. "Torvak - receive - capture to HELLRX1.HRX - tone 1000 Hz - slant -437 ppm".
// No `tone_hz`, no `slant_ppm` and an empty `notice` add nothing.
std::string window_title(const StationStatus& status, std::optional<long> slant_ppm = {},
                         std::string_view notice = {}, std::optional<long> tone_hz = {});

}  // namespace torvak
