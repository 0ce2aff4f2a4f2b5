// SPDX-License-Identifier: GPL-3.0-or-later
// The keying outputs a run's options name (serial PTT and key lines, the rig's PTT),
// opened before the run starts and plugged into the printer port's hub. Each follows
// the lines on a thread of its own, so the tick handler never waits for a device.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/common/lpt_hub.h"
#include "host/rig/keying_setup.h"
#include "host/rig/line_follower.h"
#include "host/rig/modem_control.h"
#include "host/rig/rig_ptt.h"
#include "host/rig/serial_keying.h"
#include "host/rig/serial_port.h"

namespace torvak {

class KeyingOutputs {
 public:
  // How long a program given up, or faulted, leaves the devices (a rig's PTT) to follow.
  static constexpr std::chrono::milliseconds kReleaseGrace{2000};

  // Everything `setup` names, each in receive; nothing, with a message in `error`, when
  // one of them cannot be had (then nothing stays open). A setup that names nothing
  // gives outputs that do nothing.
  // `pace`: kLockStep on virtual time (see LineFollower).
  static std::unique_ptr<KeyingOutputs> open(const KeyingSetup& setup, FollowPace pace,
                                             std::string& error,
                                             ModemControl& control = linux_modem_control());
  // Every line lowered and the PTT released, after the last lines the program wrote.
  ~KeyingOutputs();
  KeyingOutputs(const KeyingOutputs&) = delete;
  KeyingOutputs& operator=(const KeyingOutputs&) = delete;

  // The outputs must outlive the hub's use of them.
  void plug_into(LptHub& hub);
  // From any thread, when the program no longer stops: receive from now on, whatever
  // it writes later; waits up to `limit` for the devices to follow.
  void force_receive(std::chrono::milliseconds limit);
  // Until every device has followed the latest lines (tests; the end of a run); false
  // when `limit` passed first.
  bool wait_until_applied(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
  // From any thread: the program no longer waits for the devices in lock step (a quit
  // was asked); they follow as they can.
  void stop_pacing();
  // Every serial line lowered now, by plain ioctls: async-signal-safe, for the handler
  // of a fatal signal (the rig cannot be reached from there; the lines also drop when
  // the process's descriptors close).
  void lower_lines_from_signal() const noexcept;

  const RigPtt* rig() const { return rig_.get(); }
  // The serial devices' descriptors, one for each device.
  std::vector<int> serial_descriptors() const;
  RigPtt* rig() { return rig_.get(); }
  // Whether the setup named any line or the rig's PTT.
  bool keys_anything() const { return rig_ != nullptr || serial_ != nullptr; }

 private:
  KeyingOutputs() = default;

  std::unique_ptr<RigPtt> rig_;
  std::vector<std::unique_ptr<SerialPort>> ports_;
  std::unique_ptr<SerialKeying> serial_;
  // After what they feed, so that they stop first.
  std::unique_ptr<LineFollower> rig_follower_;
  std::unique_ptr<LineFollower> serial_follower_;
};

}  // namespace torvak
