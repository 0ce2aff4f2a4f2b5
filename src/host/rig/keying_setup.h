// SPDX-License-Identifier: GPL-3.0-or-later
// What keys the transmitter besides the printer port: a serial port's RTS or DTR line
// for PTT or for the key, and the rig's own PTT through Hamlib.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvak {

enum class SerialLine { kRts, kDtr };

// "rts:/dev/ttyUSB0": one modem-control line of one serial device.
struct SerialLineSpec {
  SerialLine line = SerialLine::kRts;
  std::string device;
  friend bool operator==(const SerialLineSpec&, const SerialLineSpec&) = default;
};

struct KeyingSetup {
  std::optional<SerialLineSpec> ptt_line;  // --ptt rts|dtr:DEVICE: follows the transmit state
  bool ptt_rig = false;                    // --ptt rig: the rig's PTT through Hamlib
  std::optional<SerialLineSpec> key_line;  // --key rts|dtr:DEVICE: follows the carrier
  int rig_model = 0;                       // --rig MODEL: Hamlib's model number (0: none)
  std::string rig_port;                    // --rig-port DEVICE|HOST:PORT ("": Hamlib's default)
};

// Nothing, with the reason in `error`, for text that names no line and device.
std::optional<SerialLineSpec> parse_serial_line(std::string_view text, std::string& error);
std::string to_string(const SerialLineSpec& wanted);

// Combinations that each option alone cannot judge; "" when the setup holds together.
std::string check_keying_setup(const KeyingSetup& setup);

}  // namespace torvak
