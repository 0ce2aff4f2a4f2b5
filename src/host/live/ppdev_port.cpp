#include "host/live/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvak {

namespace {
constexpr uint8_t kReceive = 0xF9;
}  // namespace

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& device, std::string& error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + device + ": " + std::strerror(errno);
    return nullptr;
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    error = "cannot claim " + device + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Whatever the port held before (another program, the power-on state) may key a
  // transmitter: the line stays in receive until the program sets it.
  std::unique_ptr<PpdevPort> port(new PpdevPort(fd));
  port->force_receive();
  return port;
}

PpdevPort::~PpdevPort() {
  force_receive();
  ioctl(fd_, PPRELEASE);
  ::close(fd_);
}

void PpdevPort::force_receive() {
  uint8_t receive = kReceive;
  ioctl(fd_, PPWDATA, &receive);
}

// A failed transfer is not reported (the program has no error path for the port);
// a failed status read repeats the last status.
void PpdevPort::data_written(int64_t /*cycles*/, uint8_t value) { ioctl(fd_, PPWDATA, &value); }

uint8_t PpdevPort::status(int64_t /*cycles*/) {
  uint8_t value = 0;
  if (ioctl(fd_, PPRSTATUS, &value) == 0) last_status_ = value;
  return last_status_;
}

}  // namespace torvak
