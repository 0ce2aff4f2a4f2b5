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

enum class Written { yes, name_taken, failed };

// A new file at `path` (O_EXCL: the name is ours only if no file had it, whatever
// appears meanwhile) filled by `write`, which closes the stream it is given; a file it
// could not finish is removed.
template <typename Write>
Written write_new_file(const std::filesystem::path& path, std::string& error, const Write& write) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) return Written::name_taken;
  if (fd < 0) {
    error = std::strerror(errno);
    return Written::failed;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return Written::failed;
  }
  if (!write(file)) {
    unlink(path.c_str());
    return Written::failed;
  }
  return Written::yes;
}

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
    const Written written = write_new_file(dir / name, error, [&](std::FILE* file) {
      bool done = write_png(file, frame.width, frame.height, frame.pixels, error);
      errno = 0;
      if (std::fclose(file) != 0 && done) {
        error = std::strerror(errno);
        done = false;
      }
      return done;
    });
    if (written == Written::name_taken) continue;
    return written == Written::yes ? name : std::string();
  }
  error = "every name for this second is taken";
  return {};
}

std::string save_history_picture(const std::filesystem::path& dir, const std::string& screen_name,
                                 const HistoryStrip& history, std::string& error) {
  std::string name = screen_name;
  const size_t dot = name.rfind(".png");
  name.insert(dot == std::string::npos ? name.size() : dot, "-history");
  const Written written = write_new_file(
      dir / name, error, [&](std::FILE* file) { return history.write_png(file, error); });
  if (written == Written::name_taken) error = name + " exists already";
  return written == Written::yes ? name : std::string();
}

}  // namespace torvak
