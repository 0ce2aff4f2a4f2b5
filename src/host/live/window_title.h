// The window title: what the station is doing, and for a few seconds a notice (a
// picture saved, or why it was not).
#pragma once

#include <string>
#include <string_view>

#include "host/live/station_status.h"

namespace torvak {

// UTF-8, e.g. "Torvak - Hell transmit - capture to HELLRX1.HRX". An empty `notice`
// adds nothing.
std::string window_title(const StationStatus& status, std::string_view notice = {});

}  // namespace torvak
