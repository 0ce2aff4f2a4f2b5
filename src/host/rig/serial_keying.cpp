// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/rig/serial_keying.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace torvak {

SerialKeying::SerialKeying(std::optional<SerialLineOutput> ptt,
                           std::optional<SerialLineOutput> key) {
  if (ptt) ptt_ = Line{std::move(*ptt)};
  if (key) key_ = Line{std::move(*key)};
}

void SerialKeying::follow(LatchLines lines) {
  if (!lines.carrier) set(key_, false);
  set(ptt_, lines.transmit);
  if (lines.carrier) set(key_, true);
}

// A line that could not be set is tried again at the next change (a device that came
// back, or an error that passed).
void SerialKeying::set(std::optional<Line>& line, bool raised) {
  if (!line || line->raised == raised) return;
  SerialPort& port = *line->output.port;
  const int failed = raised ? port.raise(line->output.bit) : port.lower(line->output.bit);
  if (failed == 0) {
    line->raised = raised;
  } else if (!line->reported) {
    line->reported = true;
    std::fprintf(stderr, "torvak: %s: cannot %s the line: %s\n", line->output.what.c_str(),
                 raised ? "raise" : "lower", std::strerror(failed));
  }
}

}  // namespace torvak
