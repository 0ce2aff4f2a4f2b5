// SPDX-License-Identifier: GPL-3.0-or-later
// The window title: what the station is doing, the audio detector's slant reading when
// it has one, and for a few seconds a notice (a picture saved, or why it was not).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/live/station_status.h"

namespace torvak {

// UTF-8, e.g. "Torvak - receive - capture to HELLRX1.HRX - slant -437 ppm". No
// `slant_ppm` and an empty `notice` add nothing.
std::string window_title(const StationStatus& status, std::optional<long> slant_ppm = {},
                         std::string_view notice = {});

}  // namespace torvak
