// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/modem_control.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace torvak {

namespace {

int tiocm_bits(unsigned bits) {
  return ((bits & kRtsBit) != 0 ? TIOCM_RTS : 0) | ((bits & kDtrBit) != 0 ? TIOCM_DTR : 0);
}

int result(int returned) { return returned == 0 ? 0 : errno; }

class LinuxModemControl final : public ModemControl {
 public:
  int open(const char* device) override {
    // Not the controlling terminal, and no wait for the carrier-detect line.
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  int lines(int fd, unsigned& raised) override {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return errno;
    raised = ((bits & TIOCM_RTS) != 0 ? kRtsBit : 0) | ((bits & TIOCM_DTR) != 0 ? kDtrBit : 0);
    return 0;
  }
  int lower(int fd, unsigned bits) override {
    const int mask = tiocm_bits(bits);
    return result(ioctl(fd, TIOCMBIC, &mask));
  }
  int raise(int fd, unsigned bits) override {
    const int mask = tiocm_bits(bits);
    return result(ioctl(fd, TIOCMBIS, &mask));
  }
  int take_lines(int fd) override {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return errno;
    const tcflag_t wanted = (settings.c_cflag | HUPCL) & ~static_cast<tcflag_t>(CRTSCTS);
    if (wanted == settings.c_cflag) return 0;
    settings.c_cflag = wanted;
    return result(tcsetattr(fd, TCSANOW, &settings));
  }
  void close(int fd) override { ::close(fd); }
};

}  // namespace

ModemControl& linux_modem_control() {
  static LinuxModemControl control;
  return control;
}

}  // namespace torvak
