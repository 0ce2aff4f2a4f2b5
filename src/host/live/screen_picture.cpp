// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/screen_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/formats/png_writer.h"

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
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = picture_name(when, attempt);
    const std::filesystem::path path = dir / name;
    // O_EXCL: the name is ours only if no file had it, whatever appears meanwhile.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::strerror(errno);
      return {};
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      error = std::strerror(errno);
      close(fd);
      unlink(path.c_str());
      return {};
    }
    bool written = write_png(file, frame.width, frame.height, frame.pixels, error);
    errno = 0;
    if (std::fclose(file) != 0 && written) {
      error = std::strerror(errno);
      written = false;
    }
    if (!written) {
      unlink(path.c_str());
      return {};
    }
    return name;
  }
  error = "every name for this second is taken";
  return {};
}

}  // namespace torvak
