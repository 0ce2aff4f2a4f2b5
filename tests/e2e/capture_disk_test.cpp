// SPDX-License-Identifier: GPL-3.0-or-later
// A capture on a disk that fills, through the emulated DOS's disk space and through a
// real small file system: every sample drawn is in the file by the end of the station
// loop pass that drew it, and the first write that does not fit closes the capture at
// once (the indicator clears), keeping every byte drawn before it.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/band/sim_radio.h"
#include "shell/main_menu.h"
#include "support/key_script.h"
#include "support/small_disk.h"

namespace torvak {
namespace {

using test::SimMachine;

constexpr double kCaptureStart = 2.0;              // F11
constexpr double kTickS = 2434.0 / kTimerInputHz;  // one sample a tick by default
constexpr double kWatchS = 0.002;                  // less than a tick
constexpr int kKeys2Row = 29;                      // the indicator's row in mode 0

struct Seen {
  double t;
  std::string indicator;
  uint64_t size;  // the capture file on disk
};

// A receiving station hears a remote station in noise and captures from kCaptureStart;
// the indicator and the capture file's size on disk are watched until `end`, then the
// station and the program end.
std::vector<Seen> capture_session(SimMachine& m, double end) {
  SimRadio radio;
  m.pc.plug_lpt(&radio);
  radio.set_noise(0, 0.3);
  radio.send_hell(SimMachine::seconds(1.8), {.level = 0.7}, "CQ CQ DE PA0XYZ PA0XYZ PA0XYZ");
  test::press(m, 1.5, "1");
  test::press(m, 1.55, "ENTER");
  test::press(m, kCaptureStart, "F11");
  std::vector<Seen> seen;
  for (double t = kCaptureStart + kWatchS; t < end; t += kWatchS) {
    test::at(m, t, [&m, &seen, t] {
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(m.dir.path() / "HELLRX1.HRX", error);
      seen.push_back({t, test::cells(m, kKeys2Row, 76, 2), error ? 0 : size});
    });
  }
  test::press(m, end, "ESC");
  test::press(m, end + 0.2, "4");
  test::press(m, end + 0.25, "ENTER");
  run_program(m.program);
  m.pc.plug_lpt(nullptr);
  return seen;
}

// What a capture that met a full disk after `kept` bytes must show: the bytes of the same
// session on an unlimited disk up to there, every drawn byte on disk while the indicator
// shows the capture, and the indicator cleared within a tick of the write that failed.
void expect_capture_kept(const std::vector<Seen>& seen, const std::string& bytes,
                         const std::string& unlimited, uint64_t kept) {
  ASSERT_GT(kept, 0u);
  ASSERT_GT(unlimited.size(), kept);
  EXPECT_EQ(bytes.size(), kept);
  EXPECT_TRUE(bytes == unlimited.substr(0, kept)) << "the kept bytes are not the drawn ones";

  double full_at = -1;
  double cleared_at = -1;
  for (const Seen& s : seen) {
    const double drawn = (s.t - kCaptureStart) / kTickS;
    if (s.indicator == "S1") {
      ASSERT_LT(cleared_at, 0) << "the capture came back at " << s.t;
      // One sample a tick since F11, less the pass that took the key.
      ASSERT_GE(static_cast<double>(s.size), drawn - 3) << "bytes drawn are not on disk at " << s.t;
      ASSERT_LE(static_cast<double>(s.size), drawn + 1) << s.t;
    } else {
      ASSERT_EQ(s.indicator, "  ") << s.t;
      if (cleared_at < 0) cleared_at = s.t;
      ASSERT_EQ(s.size, kept) << s.t;
    }
    if (s.size == kept && full_at < 0) full_at = s.t;
  }
  ASSERT_GT(full_at, 0) << "the disk never filled";
  ASSERT_GT(cleared_at, 0) << "the indicator still shows the capture";
  // The write after the last one that fitted comes a tick later, and fails.
  EXPECT_LE(cleared_at - full_at, kTickS + 2 * kWatchS);
}

std::string unlimited_capture(double end) {
  SimMachine m;
  capture_session(m, end);
  return m.dir.read("HELLRX1.HRX");
}

TEST(CaptureDisk, TheEmulatedDiskFillingClosesTheCaptureAtOnce) {
  constexpr uint64_t kKept = 700;
  constexpr double kEnd = kCaptureStart + 2.0;
  SimMachine m;
  test::at(m, 1.9, [&m] { m.pc.set_disk_free(kKept); });
  const std::vector<Seen> seen = capture_session(m, kEnd);
  expect_capture_kept(seen, m.dir.read("HELLRX1.HRX"), unlimited_capture(kEnd), kKept);
}

TEST(CaptureDisk, ARealFileSystemFillingClosesTheCaptureAtOnce) {
  SimMachine m;
  TORVAK_SMALL_DISK(disk, m.dir.path());
  // Leave about a page of room: a capture of a few seconds fills it.
  m.dir.write("FILLER.BIN", std::string(60 * 1024, 'x'));
  struct statvfs room {};
  ASSERT_EQ(::statvfs(m.dir.path().c_str(), &room), 0);
  const uint64_t kept = static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, 16384u);
  const double end = kCaptureStart + static_cast<double>(kept) * kTickS + 1.0;

  const std::vector<Seen> seen = capture_session(m, end);
  expect_capture_kept(seen, m.dir.read("HELLRX1.HRX"), unlimited_capture(end), kept);
}

}  // namespace
}  // namespace torvak
