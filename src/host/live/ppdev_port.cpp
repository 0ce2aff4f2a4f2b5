#include "host/live/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/lpt_hub.h"

namespace torvak {

namespace {

// How long shutting the port waits for a write in progress: bounded, since the write
// may be the one that the signal being handled interrupted.
constexpr int kWriteWaitSteps = 1000;
constexpr long kWriteWaitStepNanos = 10'000;

}  // namespace

std::string parport_error(const std::string& device, PortStep step, int error_number) {
  const std::string failed =
      (step == PortStep::open ? "cannot open " : "cannot claim ") + device + ": ";
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return failed +
             "no such printer port; load the printer port drivers: sudo modprobe parport_pc "
             "ppdev";
    case EACCES:
    case EPERM:
      return failed +
             "permission denied; join the group lp: sudo usermod -a -G lp $USER (then log in "
             "again)";
    case EBUSY:
      return failed + "the port is busy; a printer driver holds it: sudo rmmod lp";
    case ENOTTY:
    case EINVAL:
      if (step == PortStep::claim) return failed + "not a printer port (ppdev) device";
      break;
    default:
      break;
  }
  return failed + std::strerror(error_number);
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& device, std::string& error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = parport_error(device, PortStep::open, errno);
    return nullptr;
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    error = parport_error(device, PortStep::claim, errno);
    ::close(fd);
    return nullptr;
  }
  // Whatever the port held before (another program, the power-on state) may key a
  // transmitter: the line stays in receive until the program sets it.
  std::unique_ptr<PpdevPort> port(new PpdevPort(fd));
  port->write_receive();
  return port;
}

PpdevPort::~PpdevPort() {
  if (line_ != nullptr) line_->remove(this);
  write_receive();
  ioctl(fd_, PPRELEASE);
  ::close(fd_);
}

void PpdevPort::write_receive() {
  uint8_t receive = kLatchReceive;
  ioctl(fd_, PPWDATA, &receive);
}

void PpdevPort::register_line_to_receive(LineToReceive& line) {
  line_ = &line;
  line.add(LineToReceive::Stage::unkey, &PpdevPort::shut, this);
}

void PpdevPort::shut(void* self) {
  auto* port = static_cast<PpdevPort*>(self);
  const int saved_errno = errno;
  port->shut_.store(true);
  for (int step = 0; port->writing_.load() && step < kWriteWaitSteps; ++step) {
    const timespec wait{0, kWriteWaitStepNanos};
    nanosleep(&wait, nullptr);
  }
  port->write_receive();
  errno = saved_errno;
}

// A failed transfer is not reported (the program has no error path for the port);
// a failed status read repeats the last status.
void PpdevPort::data_written(int64_t /*cycles*/, uint8_t value) {
  writing_.store(true);
  if (!shut_.load()) ioctl(fd_, PPWDATA, &value);
  writing_.store(false);
}

uint8_t PpdevPort::status(int64_t /*cycles*/) {
  uint8_t value = 0;
  if (ioctl(fd_, PPRSTATUS, &value) == 0) last_status_ = value;
  return last_status_;
}

}  // namespace torvak
