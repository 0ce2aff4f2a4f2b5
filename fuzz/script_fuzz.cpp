// SPDX-License-Identifier: GPL-3.0-or-later
// A headless script as any bytes: parsed, and put on the simulation clock. A script
// error names a line of the script and a message that prints whole.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_session.h"
#include "host/band/sim_band.h"
#include "host/sim/script.h"
#include "host/sim/script_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak;
  using fuzz::require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScriptError error;
  const auto commands = parse_script(text, error);
  if (!commands) {
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    require(error.line >= 1 && static_cast<size_t>(error.line) <= lines,
            "a script error names a line of the script");
    require(!error.message.empty(), "a script error says what is wrong");
    for (const char c : error.message) {
      require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
              "a script error message holds no control bytes");
    }
    return 0;
  }
  int line = 0;
  for (const ScriptCommand& cmd : *commands) {
    require(cmd.line > line, "commands keep the order of their lines");
    line = cmd.line;
  }
  SimHost host;
  SimBand band;
  ScriptOutcome outcome;
  const int64_t end = schedule_script(*commands, host, band, outcome);
  require(end >= 0, "a script ends at or after its start");
  return 0;
}
