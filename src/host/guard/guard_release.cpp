// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/guard/guard_release.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "host/common/lpt_hub.h"
#include "host/rig/modem_control.h"
#include "host/rig/rig_ptt.h"
#include "platform/lpt_wiring.h"

namespace torvak::guard {

namespace {

constexpr std::chrono::milliseconds kRigRetryStep{20};

}  // namespace

bool release_parport(int fd, std::string& error) {
  uint8_t receive = lpt_wiring::kReceiveByte;
  bool written = ioctl(fd, PPWDATA, &receive) == 0;
  // The station released its claim on the way out, and died before it stood us down.
  if (!written && ioctl(fd, PPCLAIM) == 0) {
    written = ioctl(fd, PPWDATA, &receive) == 0;
    ioctl(fd, PPRELEASE);
  }
  if (!written)
    error = std::string("cannot write F9h to the printer port: ") + std::strerror(errno);
  ::close(fd);
  return written;
}

bool release_serial(int fd, std::string& error) {
  const int failed = linux_modem_control().lower(fd, kBothLines);
  if (failed != 0) error = std::string("cannot lower RTS and DTR: ") + std::strerror(failed);
  // The last descriptor of the device: HUPCL drops the lines once more.
  ::close(fd);
  return failed == 0;
}

bool release_rig(int model, const std::string& port, std::chrono::milliseconds limit,
                 std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Opening releases the PTT; closing releases it once more.
    if (RigPtt::open(model, port, error) != nullptr) return true;
    if (std::chrono::steady_clock::now() + kRigRetryStep >= deadline) return false;
    std::this_thread::sleep_for(kRigRetryStep);
  }
}

}  // namespace torvak::guard
