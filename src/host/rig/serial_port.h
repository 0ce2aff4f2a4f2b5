// SPDX-License-Identifier: GPL-3.0-or-later
// A serial port opened for its RTS and DTR lines alone (no data is sent).
//
// Linux raises both lines inside open() whenever the port's speed is not 0, before
// any program can object; the first call after open() lowers them again, so what a
// transmitter can see is a pulse from the kernel's raise to that call (microseconds
// on a UART, one USB control transfer, about a millisecond, on a USB adapter). The
// port is then set to lower both lines when it is closed (HUPCL), so that they drop
// however the process ends, and hardware flow control is turned off (it would move
// RTS by itself).
#pragma once

#include <memory>
#include <string>

#include "host/rig/modem_control.h"

namespace torvak {

// Why `device` could not be opened (errno `error`), in the user's terms.
std::string open_failure(const std::string& device, int error);

class SerialPort {
 public:
  // Opens `device` with both lines low; nothing, with a message that starts with
  // `what` (the option that names the port), when it cannot be had.
  static std::unique_ptr<SerialPort> open(ModemControl& control, const std::string& device,
                                          const std::string& what, std::string& error);
  // Both lines low, then closed.
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // 0 or an errno value.
  int raise(unsigned bits) { return control_.raise(fd_, bits); }
  int lower(unsigned bits) { return control_.lower(fd_, bits); }
  // Both lines low now; async-signal-safe (one ioctl), for a handler of a fatal signal.
  void lower_from_signal() const noexcept { control_.lower(fd_, kBothLines); }
  // The open device, for the keying guard's own reference to it.
  int descriptor() const { return fd_; }

 private:
  SerialPort(ModemControl& control, int fd) : control_(control), fd_(fd) {}
  ModemControl& control_;
  int fd_;
};

}  // namespace torvak
