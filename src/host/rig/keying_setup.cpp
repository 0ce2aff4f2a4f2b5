// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/keying_setup.h"

namespace torvak {

std::optional<SerialLineSpec> parse_serial_line(std::string_view text, std::string& error) {
  const size_t colon = text.find(':');
  const std::string_view line = text.substr(0, colon);
  SerialLineSpec wanted;
  if (line == "rts" || line == "RTS") {
    wanted.line = SerialLine::kRts;
  } else if (line == "dtr" || line == "DTR") {
    wanted.line = SerialLine::kDtr;
  } else {
    error =
        "names a serial line as rts:DEVICE or dtr:DEVICE (for example rts:/dev/ttyUSB0), not \"" +
        std::string(text) + "\"";
    return std::nullopt;
  }
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    error = "needs the serial device after the line (for example " + std::string(line) +
            ":/dev/ttyUSB0)";
    return std::nullopt;
  }
  wanted.device = std::string(text.substr(colon + 1));
  return wanted;
}

std::string to_string(const SerialLineSpec& wanted) {
  return std::string(wanted.line == SerialLine::kRts ? "rts:" : "dtr:") + wanted.device;
}

std::string check_keying_setup(const KeyingSetup& setup) {
  if (setup.ptt_rig && setup.rig_model == 0) {
    return "--ptt rig needs --rig MODEL (Hamlib's model number; 2 for a running rigctld)";
  }
  if (setup.rig_model != 0 && !setup.ptt_rig) {
    return "--rig is used for the rig's own PTT: add --ptt rig";
  }
  if (!setup.rig_port.empty() && setup.rig_model == 0) return "--rig-port needs --rig MODEL";
  if (setup.ptt_line && setup.key_line && *setup.ptt_line == *setup.key_line) {
    return "--ptt and --key name the same line (" + to_string(*setup.key_line) + ")";
  }
  return {};
}

}  // namespace torvak
