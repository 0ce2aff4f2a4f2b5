// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded (LD_PRELOAD) into a station under test, and inherited by its keying guard:
// devices whose lines can be watched from outside, where the machine has none.
//
//   TORVAK_FAKE_LINES=DIR      a pty slave (/dev/pts/N) takes the modem-control ioctls
//                              (TIOCMGET, TIOCMBIS, TIOCMBIC, TIOCMSET) that a pty
//                              refuses; its lines live in DIR/pts-N.state, and each
//                              change is appended to DIR/pts-N as "NANOS RTS DTR"
//   TORVAK_FAKE_PARPORT=PATH   a regular file at PATH is a ppdev printer port: each data
//                              byte written is appended to PATH as "NANOS XX"; the status
//                              reads 7Fh (nothing plugged in)
//
// NANOS is CLOCK_MONOTONIC. Everything here is async-signal-safe: the station's fatal
// signal handler moves the lines through it.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Ioctl = int (*)(int, unsigned long, ...);
Ioctl real_ioctl = nullptr;
const char* lines_dir = nullptr;
const char* parport_path = nullptr;

__attribute__((constructor)) void set_up() {
  real_ioctl = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  lines_dir = std::getenv("TORVAK_FAKE_LINES");
  parport_path = std::getenv("TORVAK_FAKE_PARPORT");
}

// Appends `text` to a small fixed buffer; no allocation.
struct Text {
  char bytes[512];
  size_t length = 0;
  Text& add(const char* s) {
    while (*s != '\0' && length + 1 < sizeof bytes) bytes[length++] = *s++;
    bytes[length] = '\0';
    return *this;
  }
  Text& add(unsigned long long n) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0 && length + 1 < sizeof bytes) bytes[length++] = digits[--count];
    bytes[length] = '\0';
    return *this;
  }
  Text& hex(unsigned value) {
    const char* digits = "0123456789ABCDEF";
    const char pair[] = {digits[(value >> 4) & 15], digits[value & 15], '\0'};
    return add(pair);
  }
};

unsigned long long now_nanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1'000'000'000ULL +
         static_cast<unsigned long long>(now.tv_nsec);
}

bool path_of(int fd, char (&path)[256]) {
  Text link;
  link.add("/proc/self/fd/").add(static_cast<unsigned long long>(fd));
  const ssize_t length = readlink(link.bytes, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  return true;
}

void append(const char* path, const Text& line) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, line.bytes, line.length);
  close(fd);
}

// The modem lines of one pty slave.
int modem_lines(const char* pts, unsigned long request, int* bits) {
  Text state, log;
  state.add(lines_dir).add("/pts-").add(pts).add(".state");
  log.add(lines_dir).add("/pts-").add(pts);
  const int fd = open(state.bytes, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int now = 0;
  if (pread(fd, &now, sizeof now, 0) != static_cast<ssize_t>(sizeof now)) now = 0;
  const int before = now;
  if (request == TIOCMGET) *bits = now;
  if (request == TIOCMBIS) now |= *bits;
  if (request == TIOCMBIC) now &= ~*bits;
  if (request == TIOCMSET) now = *bits;
  [[maybe_unused]] const ssize_t written = pwrite(fd, &now, sizeof now, 0);
  close(fd);
  if (request != TIOCMGET && now != before) {
    Text line;
    line.add(now_nanos())
        .add((now & TIOCM_RTS) != 0 ? " 1" : " 0")
        .add((now & TIOCM_DTR) != 0 ? " 1\n" : " 0\n");
    append(log.bytes, line);
  }
  return 0;
}

int printer_port(unsigned long request, void* argument) {
  switch (request) {
    case PPWDATA: {
      Text line;
      line.add(now_nanos()).add(" ").hex(*static_cast<unsigned char*>(argument)).add("\n");
      append(parport_path, line);
      return 0;
    }
    case PPRSTATUS:
      *static_cast<unsigned char*>(argument) = 0x7F;
      return 0;
    default:  // claim, release and the rest
      return 0;
  }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const bool modem =
      request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET;
  if ((modem && lines_dir != nullptr) || parport_path != nullptr) {
    char path[256];
    if (path_of(fd, path)) {
      if (modem && lines_dir != nullptr && std::strncmp(path, "/dev/pts/", 9) == 0) {
        return modem_lines(path + 9, request, static_cast<int*>(argument));
      }
      if (parport_path != nullptr && std::strcmp(path, parport_path) == 0) {
        return printer_port(request, argument);
      }
    }
  }
  return real_ioctl(fd, request, argument);
}
