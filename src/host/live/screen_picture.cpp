// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/screen_picture.h"

#include <cstdio>

#include "host/formats/png_writer.h"
#include "platform/safe_file.h"

namespace torvak {

namespace {
// Names tried for pictures taken within one second.
constexpr int kAttempts = 100;
}  // namespace

std::string picture_name(const std::tm& when, int attempt) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &when);
  char name[64];
  if (attempt > 0) {
    std::snprintf(name, sizeof name, "torvak-%s-%d.png", stamp, attempt + 1);
  } else {
    std::snprintf(name, sizeof name, "torvak-%s.png", stamp);
  }
  return name;
}

std::string save_picture(const std::filesystem::path& dir, const std::tm& when, const Frame& frame,
                         std::string& error) {
  // Written whole under a temporary name, then given the first free name of the second.
  ReplacingFile file;
  if (!file.open(dir / picture_name(when, 0), error) ||
      !write_png(file.stream(), frame.width, frame.height, frame.pixels, error)) {
    return {};
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = picture_name(when, attempt);
    bool taken = false;
    if (file.commit_new(dir / name, taken, error)) return name;
    if (!taken) return {};
  }
  error = "every name for this second is taken";
  return {};
}

std::string save_history_picture(const std::filesystem::path& dir, const std::string& screen_name,
                                 const HistoryStrip& history, std::string& error) {
  std::string name = screen_name;
  const size_t dot = name.rfind(".png");
  name.insert(dot == std::string::npos ? name.size() : dot, "-history");
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) {
    error = name + " exists already";
    return {};
  }
  return history.write_png(dir / name, error) ? name : std::string();
}

}  // namespace torvak
