// SPDX-License-Identifier: GPL-3.0-or-later
// What the station is doing, as the window title shows it. Read on the program's
// thread (tools/station_status_reader) and handed to the window with a frame.
#pragma once

#include <array>
#include <cstdint>

namespace torvak {

enum class StationActivity : uint8_t { menu, receive, hell_transmit, cw_transmit, tune, replay };

struct StationStatus {
  StationActivity activity = StationActivity::menu;
  // Code page 437 names as the program holds them, NUL-terminated; empty when none.
  std::array<char, 13> capture_name{};  // while capturing
  std::array<char, 21> replay_name{};   // while replaying
  friend bool operator==(const StationStatus&, const StationStatus&) = default;
};

}  // namespace torvak
