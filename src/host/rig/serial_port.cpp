// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/serial_port.h"

#include <cerrno>
#include <cstring>

namespace torvak {

std::string open_failure(const std::string& device, int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no serial device " + device + " (is the adapter plugged in?)";
    case EACCES:
    case EPERM:
      return "no permission to open " + device +
             "; join group dialout (sudo usermod -aG dialout $USER, then log in again)";
    case EBUSY:
      return device + " is held by another program";
    default:
      return "cannot open " + device + ": " + std::strerror(error);
  }
}

namespace {

std::string line_failure(const std::string& device, int error) {
  if (error == ENOTTY || error == EINVAL) {
    return device + " is not a serial port (it has no RTS and DTR lines)";
  }
  return "cannot set the lines of " + device + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::open(ModemControl& control, const std::string& device,
                                             const std::string& what, std::string& error) {
  const int fd = control.open(device.c_str());
  if (fd < 0) {
    error = what + ": " + open_failure(device, -fd);
    return nullptr;
  }
  // First of all, end the pulse that open() may have started.
  int failed = control.lower(fd, kBothLines);
  unsigned raised = 0;
  if (failed == 0) failed = control.lines(fd, raised);
  // Setting the port may move the lines again on some drivers: lowered once more.
  if (failed == 0) failed = control.take_lines(fd);
  if (failed == 0) failed = control.lower(fd, kBothLines);
  if (failed != 0 || raised != 0) {
    control.close(fd);
    error = what + ": " +
            (failed != 0 ? line_failure(device, failed)
                         : device + " did not lower its RTS and DTR lines when asked");
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(control, fd));
}

SerialPort::~SerialPort() {
  control_.lower(fd_, kBothLines);
  control_.close(fd_);
}

}  // namespace torvak
