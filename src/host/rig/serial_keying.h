// SPDX-License-Identifier: GPL-3.0-or-later
// Serial lines that follow the latch: a PTT line raised while the station transmits
// (TX standby or carrier) and a key line raised while the carrier is keyed. A change
// lowers before it raises: the key drops before the PTT, and the PTT is up before the
// key, so a transmitter is never keyed without its PTT when both are wired.
#pragma once

#include <optional>
#include <string>

#include "host/rig/line_follower.h"
#include "host/rig/serial_port.h"

namespace torvak {

struct SerialLineOutput {
  SerialPort* port;
  unsigned bit;      // kRtsBit or kDtrBit
  std::string what;  // the option that named it, for messages
};

class SerialKeying final : public LineSink {
 public:
  SerialKeying(std::optional<SerialLineOutput> ptt, std::optional<SerialLineOutput> key);

  void follow(LatchLines lines) override;
  // Key, then PTT, lowered.
  void drop() { follow(LatchLines{}); }

 private:
  struct Line {
    SerialLineOutput output;
    bool raised = false;
    bool reported = false;  // a failure is reported once
  };
  static void set(std::optional<Line>& line, bool raised);

  std::optional<Line> ptt_;
  std::optional<Line> key_;
};

}  // namespace torvak
