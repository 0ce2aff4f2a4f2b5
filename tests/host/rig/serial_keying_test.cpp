// SPDX-License-Identifier: GPL-3.0-or-later
// Serial PTT and key lines, through a fake device: what is set at open and at each
// change of the latch, what is said when the device cannot be had, and the drop at the
// end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_modem.h"
#include "host/common/lpt_hub.h"
#include "host/rig/keying_outputs.h"
#include "host/rig/serial_port.h"
#include "sim_machine.h"

namespace torvak {
namespace {

using Calls = std::vector<std::string>;

// Checks that serial RTS and DTR lines follow the bytes written to the parallel port latch and end
// up low. The fake modem notes its calls as text in calls and the lines now up in raised, so tests
// can compare whole call lists, order included. SerialPort is tried alone first, for opening,
// closing and refusals. KeyingOutputs is then opened on the same kind of fake, plugged into an
// LptHub and fed through data_written. Where only later calls matter, calls is cleared after
// opening; what closing does shows only once the owner is destroyed.
SerialLineSpec line(SerialLine which, const std::string& device) { return {which, device}; }

TEST(SerialPort, OpensWithNoPulseOfItsOwnAndLowersWhatTheKernelRaised) {
  test::FakeModem modem;
  std::string error;
  {
    // The whole call list is compared below, so a raise slipped in between open and the first
    // lower fails the test even if the line is low again at the end.
    const std::unique_ptr<SerialPort> port =
        SerialPort::open(modem, "/dev/ttyUSB0", "--ptt rts:/dev/ttyUSB0", error);
    ASSERT_TRUE(port) << error;
    // The first call after open lowers both lines; nothing is raised before the
    // station transmits.
    EXPECT_EQ(modem.calls,
              (Calls{"open /dev/ttyUSB0", "lower /dev/ttyUSB0 rts dtr", "lines /dev/ttyUSB0",
                     "take /dev/ttyUSB0", "lower /dev/ttyUSB0 rts dtr"}));
    EXPECT_EQ(modem.raised["/dev/ttyUSB0"], 0u);
    // Emptied so that the check after the block sees only what the destructor does.
    modem.calls.clear();
  }
  // The lines must go down before the close, while the port still has the device to act on.
  EXPECT_EQ(modem.calls, (Calls{"lower /dev/ttyUSB0 rts dtr", "close /dev/ttyUSB0"}));
}

TEST(SerialPort, SaysWhyADeviceCannotBeHadAndKeepsNothingOpen) {
  struct Case {
    // The errno that opening fails with; 0 lets the device open.
    int open_error;
    // The errno that line calls fail with once the device is open; 0 lets them work.
    int line_error;
    // Lines that stay up although no call reports an error, so only their state gives the fault
    // away.
    bool stuck_lines;
    std::string message;
  };
  // ENOTTY and EINVAL must read the same to the user. EIO at open has no advice of its own, so the
  // system's error text ends the message.
  const Case cases[] = {
      {ENOENT, 0, false,
       "--key dtr:/dev/ttyUSB0: no serial device /dev/ttyUSB0 (is the adapter plugged in?)"},
      {EACCES, 0, false,
       "--key dtr:/dev/ttyUSB0: no permission to open /dev/ttyUSB0; join group dialout "
       "(sudo usermod -aG dialout $USER, then log in again)"},
      {EBUSY, 0, false, "--key dtr:/dev/ttyUSB0: /dev/ttyUSB0 is held by another program"},
      {EIO, 0, false, "--key dtr:/dev/ttyUSB0: cannot open /dev/ttyUSB0: Input/output error"},
      {0, ENOTTY, false,
       "--key dtr:/dev/ttyUSB0: /dev/ttyUSB0 is not a serial port (it has no RTS and DTR "
       "lines)"},
      {0, EINVAL, false,
       "--key dtr:/dev/ttyUSB0: /dev/ttyUSB0 is not a serial port (it has no RTS and DTR "
       "lines)"},
      {0, 0, true,
       "--key dtr:/dev/ttyUSB0: /dev/ttyUSB0 did not lower its RTS and DTR lines when asked"},
  };
  for (const Case& c : cases) {
    test::FakeModem modem;
    modem.open_error = c.open_error;
    modem.line_error = c.line_error;
    modem.stuck_lines = c.stuck_lines;
    std::string error;
    EXPECT_FALSE(SerialPort::open(modem, "/dev/ttyUSB0", "--key dtr:/dev/ttyUSB0", error));
    EXPECT_EQ(error, c.message);
    // In the last three cases the device did open before the failure, so a count of 0 means it was
    // closed again on the way out.
    EXPECT_EQ(modem.open_count(), 0u) << c.message;
  }
}

// The real device calls on what has no modem lines: a pty and /dev/null.
TEST(SerialPort, RefusesWhatIsNotASerialPort) {
  for (const char* device : {"/dev/ptmx", "/dev/null"}) {
    std::string error;
    // The option text only opens the message: it says x here, while the rest must name the device
    // passed as the second argument.
    EXPECT_FALSE(SerialPort::open(linux_modem_control(), device, "--ptt rts:x", error));
    EXPECT_EQ(error, std::string("--ptt rts:x: ") + device +
                         " is not a serial port (it has no RTS and DTR lines)");
  }
  std::string error;
  EXPECT_FALSE(SerialPort::open(linux_modem_control(), "/dev/torvak-none", "--ptt rts:x", error));
  EXPECT_EQ(error, "--ptt rts:x: no serial device /dev/torvak-none (is the adapter plugged in?)");
}

// Latch bytes written in turn, and the line calls they give (after the opening).
struct Sequence {
  const char* what;
  KeyingSetup setup;
  std::vector<uint8_t> bytes;
  // Includes the lowering and closing at the end, because follow destroys the outputs before it
  // hands back the list.
  Calls calls;
};

// Runs one case from open to close on the caller's fake and returns the calls made after opening.
// The caller keeps the modem, so it can still check afterwards that nothing is open or raised.
Calls follow(test::FakeModem& modem, const KeyingSetup& setup, const std::vector<uint8_t>& bytes) {
  std::string error;
  std::unique_ptr<KeyingOutputs> outputs =
      KeyingOutputs::open(setup, FollowPace::kLockStep, error, modem);
  // A failed open comes back as a one-entry list, so the caller's comparison fails and prints the
  // reason.
  if (!outputs) return {"open failed: " + error};
  LptHub hub;
  outputs->plug_into(hub);
  modem.calls.clear();
  int64_t cycles = 0;
  // Time only moves forward: the bytes land at cycles 100, 200, 300 and so on.
  for (const uint8_t byte : bytes) hub.data_written(cycles += 100, byte);
  // Must come before the return, or the last lowering and the close would be absent from the list.
  outputs.reset();
  return modem.calls;
}

// In these cases 0xF9 is receive (both lines down), 0xF5 is PTT without key, and 0xF6 is PTT with
// key. PTT has to enclose the key: it goes up before the key and comes down after it, even when
// one byte changes both.
TEST(SerialKeying, LinesFollowTheLatchKeyInsidePtt) {
  KeyingSetup both;  // PTT on RTS and key on DTR of one device
  both.ptt_line = line(SerialLine::kRts, "/dev/ttyUSB0");
  both.key_line = line(SerialLine::kDtr, "/dev/ttyUSB0");
  KeyingSetup ptt_only;
  ptt_only.ptt_line = line(SerialLine::kDtr, "/dev/ttyS1");
  KeyingSetup key_only;
  key_only.key_line = line(SerialLine::kRts, "/dev/ttyS1");
  // Both functions use RTS here, which is allowed because the devices differ.
  KeyingSetup two_devices;
  two_devices.ptt_line = line(SerialLine::kRts, "/dev/ttyUSB0");
  two_devices.key_line = line(SerialLine::kRts, "/dev/ttyUSB1");

  // In the first case 0xF9 causes no call, as the lines are already down. 0xF5 raises RTS, and
  // 0x75 differs from it only in D7, so it causes none either. Each 0xF6 then raises DTR, each
  // 0xF5 lowers it, and the last 0xF9 lowers RTS.
  const Sequence sequences[] = {
      {"a Hell transmission: standby, two half-dots, standby, receive",
       both,
       {0xF9, 0xF5, 0x75, 0xF6, 0xF5, 0xF6, 0xF5, 0xF9},
       {"raise /dev/ttyUSB0 rts", "raise /dev/ttyUSB0 dtr", "lower /dev/ttyUSB0 dtr",
        "raise /dev/ttyUSB0 dtr", "lower /dev/ttyUSB0 dtr", "lower /dev/ttyUSB0 rts",
        // the end: both lowered once more, then closed
        "lower /dev/ttyUSB0 rts dtr", "close /dev/ttyUSB0"}},
      {"receive straight from a keyed carrier drops the key first; the reverse raises PTT "
       "first",
       both,
       {0xF6, 0xF9},
       {"raise /dev/ttyUSB0 rts", "raise /dev/ttyUSB0 dtr", "lower /dev/ttyUSB0 dtr",
        "lower /dev/ttyUSB0 rts", "lower /dev/ttyUSB0 rts dtr", "close /dev/ttyUSB0"}},
      {"the end of a run while the carrier is keyed drops the key, then PTT",
       both,
       {0xF5, 0xF6},
       {"raise /dev/ttyUSB0 rts", "raise /dev/ttyUSB0 dtr", "lower /dev/ttyUSB0 dtr",
        "lower /dev/ttyUSB0 rts", "lower /dev/ttyUSB0 rts dtr", "close /dev/ttyUSB0"}},
      {"PTT alone holds through the carrier's changes",
       ptt_only,
       {0xF5, 0xF6, 0xF5, 0xF6, 0xF9},
       {"raise /dev/ttyS1 dtr", "lower /dev/ttyS1 dtr", "lower /dev/ttyS1 rts dtr",
        "close /dev/ttyS1"}},
      {"the key alone follows only the carrier",
       key_only,
       {0xF5, 0xF6, 0xF5, 0xF9},
       {"raise /dev/ttyS1 rts", "lower /dev/ttyS1 rts", "lower /dev/ttyS1 rts dtr",
        "close /dev/ttyS1"}},
      {"two devices keep the order across them",
       two_devices,
       {0xF6, 0xF5, 0xF9},
       {"raise /dev/ttyUSB0 rts", "raise /dev/ttyUSB1 rts", "lower /dev/ttyUSB1 rts",
        "lower /dev/ttyUSB0 rts",
        // closed in the order opened
        "lower /dev/ttyUSB0 rts dtr", "close /dev/ttyUSB0", "lower /dev/ttyUSB1 rts dtr",
        "close /dev/ttyUSB1"}},
  };
  for (const Sequence& s : sequences) {
    test::FakeModem modem;
    EXPECT_EQ(follow(modem, s.setup, s.bytes), s.calls) << s.what;
    EXPECT_EQ(modem.open_count(), 0u) << s.what;
    // Looks at the final state of each device the fake knows, apart from the calls that led there.
    for (const auto& [device, raised] : modem.raised) EXPECT_EQ(raised, 0u) << device;
  }
}

TEST(SerialKeying, OneDeviceNamedTwoWaysIsOpenedOnce) {
  const test::TempDir dir;
  // The link needs a real file behind it, so that both names resolve to one path.
  dir.write("ttyUSB0", "");
  std::filesystem::create_symlink(dir.path() / "ttyUSB0", dir.path() / "by-id");
  test::FakeModem modem;
  KeyingSetup setup;
  setup.ptt_line = line(SerialLine::kRts, (dir.path() / "ttyUSB0").string());
  setup.key_line = line(SerialLine::kDtr, (dir.path() / "by-id").string());
  std::string error;
  {
    const std::unique_ptr<KeyingOutputs> outputs =
        KeyingOutputs::open(setup, FollowPace::kLockStep, error, modem);
    ASSERT_TRUE(outputs) << error;
    // Two names that lead to one file must share one open port; comparing the names as text would
    // give 2.
    EXPECT_EQ(modem.open_count(), 1u);
  }
  // The same line twice is refused.
  setup.key_line = line(SerialLine::kRts, (dir.path() / "by-id").string());
  // The link now asks for RTS on the device whose RTS is already PTT.
  EXPECT_FALSE(KeyingOutputs::open(setup, FollowPace::kLockStep, error, modem));
  EXPECT_NE(error.find("--ptt and --key name the same line"), std::string::npos) << error;
  // The first outputs closed at the end of the block, and the refused setup must leave nothing
  // open either.
  EXPECT_EQ(modem.open_count(), 0u);
}

TEST(SerialKeying, ALineThatFailsIsReportedOnceAndTriedAgain) {
  test::FakeModem modem;
  KeyingSetup setup;
  setup.ptt_line = line(SerialLine::kRts, "/dev/ttyUSB0");
  std::string error;
  std::unique_ptr<KeyingOutputs> outputs =
      KeyingOutputs::open(setup, FollowPace::kLockStep, error, modem);
  ASSERT_TRUE(outputs) << error;
  LptHub hub;
  outputs->plug_into(hub);
  modem.line_error = EIO;  // the adapter pulled out
  testing::internal::CaptureStderr();
  // This raise fails and is reported. The one at cycle 3 fails too but must stay silent, so a dead
  // adapter does not fill the terminal.
  hub.data_written(1, 0xF5);
  hub.data_written(2, 0xF9);
  hub.data_written(3, 0xF5);
  modem.line_error = 0;  // and back
  hub.data_written(4, 0xF9);
  // With the error gone this raise must reach the device, which shows that the earlier failure did
  // not switch the line off for good.
  hub.data_written(5, 0xF5);
  // Waits for the writes to take effect before the messages and the line state are read.
  outputs->wait_until_applied();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "torvak: --ptt rts:/dev/ttyUSB0: cannot raise the line: Input/output error\n");
  // Only RTS is up, since no key line was set up.
  EXPECT_EQ(modem.raised["/dev/ttyUSB0"], kRtsBit);
  // The last resort from a signal handler lowers every line at once.
  outputs->lower_lines_from_signal();
  EXPECT_EQ(modem.raised["/dev/ttyUSB0"], 0u);
  EXPECT_EQ(modem.calls.back(), "lower /dev/ttyUSB0 rts dtr");
}

}  // namespace
}  // namespace torvak
