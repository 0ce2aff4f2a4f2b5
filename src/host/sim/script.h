// SPDX-License-Identifier: GPL-3.0-or-later
// Headless scripts: one command a line, `#` starts a comment.
//
//   wait SECONDS         let virtual time pass (decimals allowed)
//   key NAME...          press keys in order (names as key_by_name takes them)
//   type TEXT            type the rest of the line (UTF-8, typed in code page 437)
//   screen FILE          write the character grid as UTF-8 text
//   screenshot FILE      write the screen as a PNG
//   radio level L        the simulated receiver hears a steady signal of strength L
//   radio noise L        seeded noise of amplitude L
//   radio own L          the station's own carrier heard at L
//   radio hell L TEXT    a remote station starts sending TEXT in Feld-Hell at level L
//   radio band on|off    the simulated band starts (or falls silent)
//
// A `#` at the start of a word starts a comment, except in the text of `type` and
// `radio hell`, which runs to the end of the line. Commands take effect at a time
// cursor that only `wait` moves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/key_names.h"

namespace torvak {

struct ScriptCommand {
  enum class Kind {
    kWait,
    kKeys,
    kScreen,
    kScreenshot,
    kRadioLevel,
    kRadioNoise,
    kRadioOwn,
    kRadioHell,
    kRadioBand
  };
  Kind kind = Kind::kWait;
  int line = 0;                 // 1-based line of the script
  int64_t cycles = 0;           // wait: timer input cycles
  std::vector<KeyStroke> keys;  // key, type
  std::string file;             // screen, screenshot
  double level = 0;             // radio
  bool on = false;              // radio band
  std::string text;             // radio hell: code page 437
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script; on the first bad line returns nothing and fills `error`.
std::optional<std::vector<ScriptCommand>> parse_script(std::string_view text, ScriptError& error);

}  // namespace torvak
