// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/common/quit_bounded_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "host/common/exit_signals.h"

namespace torvak {

namespace {

// Wraps a file descriptor in a stdio stream whose write callback keeps going until the bytes are
// out, an error comes or the grace after a quit is used up. A descriptor that is not a regular
// file is made non-blocking, so a full pipe answers EAGAIN and the callback can wait in short
// polls, looking at quit_signal between them. The descriptor travels inside the cookie pointer.
constexpr int kPollMs = 50;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ssize_t write_bounded(void* cookie, const char* bytes, size_t size) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
  size_t done = 0;
  // Stays -1 until a quit is noticed during a wait; the grace counts from there.
  int64_t quit_at = -1;
  while (done < size) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) return done > 0 ? static_cast<ssize_t>(done) : -1;
    // The reader is behind: wait for room, unless the run was asked to end long enough ago.
    if (quit_signal() != 0) {
      if (quit_at < 0) quit_at = now_ms();
      if (now_ms() - quit_at >= kQuitWriteGraceMs) {
        errno = EAGAIN;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
    }
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, kPollMs);
  }
  return static_cast<ssize_t>(done);
}

int close_fd(void* cookie) { return ::close(static_cast<int>(reinterpret_cast<intptr_t>(cookie))); }

}  // namespace

std::FILE* open_quit_bounded_output(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    // Done after the open, because a non-blocking open of a FIFO without a reader fails.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  const cookie_io_functions_t functions{nullptr, &write_bounded, nullptr, &close_fd};
  std::FILE* file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "w", functions);
  if (file == nullptr) {
    // close may change errno, and the caller needs fopencookie's.
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return file;
}

}  // namespace torvak
