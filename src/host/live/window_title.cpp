// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/window_title.h"

#include <cstdint>

#include "host/formats/key_names.h"

namespace torvak {

namespace {

void append_name(std::string& title, const char* cp437) {
  for (const char* c = cp437; *c != '\0'; ++c) title += cp437_to_utf8(static_cast<uint8_t>(*c));
}

const char* activity_text(StationActivity activity) {
  switch (activity) {
    case StationActivity::menu:
      return nullptr;
    case StationActivity::receive:
      return "receive";
    case StationActivity::hell_transmit:
      return "Hell transmit";
    case StationActivity::cw_transmit:
      return "CW transmit";
    case StationActivity::tune:
      return "tune";
    case StationActivity::replay:
      return "replay";
  }
  return nullptr;
}

}  // namespace

std::string window_title(const StationStatus& status, std::optional<long> slant_ppm,
                         std::string_view notice, std::optional<long> tone_hz) {
  std::string title = "Torvak";
  if (const char* activity = activity_text(status.activity)) {
    title += " - ";
    title += activity;
    if (status.activity == StationActivity::replay && status.replay_name[0] != '\0') {
      title += " of ";
      append_name(title, status.replay_name.data());
    }
  }
  if (status.capture_name[0] != '\0') {
    title += " - capture to ";
    append_name(title, status.capture_name.data());
  }
  if (tone_hz) {
    title += " - tone ";
    title += std::to_string(*tone_hz);
    title += " Hz";
  }
  if (slant_ppm) {
    title += " - slant ";
    if (*slant_ppm > 0) title += '+';
    title += std::to_string(*slant_ppm);
    title += " ppm";
  }
  if (!notice.empty()) {
    title += " - ";
    title += notice;
  }
  return title;
}

}  // namespace torvak
