// SPDX-License-Identifier: GPL-3.0-or-later
// A StationStatus as a test writes it: the activity and the names shown.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "host/live/station_status.h"

namespace torvak::test {

inline StationStatus status(StationActivity activity, std::string_view capture = "",
                            std::string_view replay = "") {
  const auto put = [](auto& to, std::string_view name) { name.copy(to.data(), to.size() - 1); };
  StationStatus s;
  s.activity = activity;
  put(s.capture_name, capture);
  put(s.replay_name, replay);
  return s;
}

}  // namespace torvak::test
