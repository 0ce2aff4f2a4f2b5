// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/ppdev_port.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace torvak {
namespace {

// Checks the messages a printer port gives when it cannot be had. The table feeds parport_error a
// step and an errno value, so each wording is checked without hardware; the second test goes
// through PpdevPort::open with real paths. The step only picks "open" or "claim": EBUSY ends in
// the same advice for both. Numbers without advice of their own, here EISDIR and EINTR, show the
// system's own error text.
TEST(PpdevPort, SaysWhatToDoAboutAPortThatCannotBeHad) {
  const std::string drivers = "load the printer port drivers: sudo modprobe parport_pc ppdev";
  const std::string group =
      "permission denied; join the group lp: sudo usermod -a -G lp $USER (then log in again)";
  const std::string busy = "the port is busy; a printer driver holds it: sudo rmmod lp";
  struct Case {
    PortStep step;
    int error_number;
    std::string message;
  } cases[] = {
      {PortStep::open, ENOENT, "cannot open /dev/parport0: no such printer port; " + drivers},
      {PortStep::open, ENXIO, "cannot open /dev/parport0: no such printer port; " + drivers},
      {PortStep::claim, ENODEV, "cannot claim /dev/parport0: no such printer port; " + drivers},
      {PortStep::open, EACCES, "cannot open /dev/parport0: " + group},
      {PortStep::open, EPERM, "cannot open /dev/parport0: " + group},
      {PortStep::open, EBUSY, "cannot open /dev/parport0: " + busy},
      {PortStep::claim, EBUSY, "cannot claim /dev/parport0: " + busy},
      {PortStep::claim, ENOTTY, "cannot claim /dev/parport0: not a printer port (ppdev) device"},
      {PortStep::open, EISDIR, "cannot open /dev/parport0: Is a directory"},
      {PortStep::claim, EINTR, "cannot claim /dev/parport0: Interrupted system call"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parport_error("/dev/parport0", c.step, c.error_number), c.message) << c.error_number;
  }
}

// Neither path needs a printer port. /dev/null opens, so the refusal comes at the claim, where a
// device that doesn't know the request answers ENOTTY.
TEST(PpdevPort, ADeviceThatIsNoPrinterPortIsRefusedWithItsMessage) {
  std::string error;
  EXPECT_FALSE(PpdevPort::open("/dev/null", error));
  EXPECT_EQ(error, "cannot claim /dev/null: not a printer port (ppdev) device");
  // No such node exists, so this one fails a step earlier, at the open.
  EXPECT_FALSE(PpdevPort::open("/dev/parport-none", error));
  EXPECT_EQ(error,
            "cannot open /dev/parport-none: no such printer port; load the printer port drivers: "
            "sudo modprobe parport_pc ppdev");
}

}  // namespace
}  // namespace torvak
