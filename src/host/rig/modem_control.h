// SPDX-License-Identifier: GPL-3.0-or-later
// The calls that open a serial device and move its modem-control lines. The real ones
// are Linux's; tests put a fake in their place (a pty has no modem lines to move).
#pragma once

namespace torvak {

// Modem-control line bits, as ModemControl takes them.
inline constexpr unsigned kRtsBit = 1;
inline constexpr unsigned kDtrBit = 2;
inline constexpr unsigned kBothLines = kRtsBit | kDtrBit;

class ModemControl {
 public:
  virtual ~ModemControl() = default;
  // Each returns 0 or an errno value; open returns a descriptor or -errno.
  virtual int open(const char* device) = 0;
  virtual int lines(int fd, unsigned& raised) = 0;  // what the device shows now
  // Must stay async-signal-safe in every implementation: the last-resort drop runs it
  // from a signal handler.
  virtual int lower(int fd, unsigned bits) = 0;
  virtual int raise(int fd, unsigned bits) = 0;
  // The lines become the caller's alone: both drop when the last descriptor of the
  // device closes, however the process ends (HUPCL), and hardware flow control, which
  // would move RTS by itself, is off.
  virtual int take_lines(int fd) = 0;
  virtual void close(int fd) = 0;
};

// Linux's serial ports: open(2), TIOCMGET/TIOCMBIC/TIOCMBIS, termios.
ModemControl& linux_modem_control();

}  // namespace torvak
