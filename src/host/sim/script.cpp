// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sim/script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/timer_clock.h"

namespace torvak {

namespace {

// The longest run a script may ask for, so that times stay far from overflow.
constexpr double kMaxScriptSeconds = 1e9;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trim_left(s);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts a comment: a `#` at the start of a word.
std::string_view strip_comment(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || is_blank(s[i - 1]))) return s.substr(0, i);
  }
  return s;
}

// Takes the next word off the front of `s`.
std::string_view next_word(std::string_view& s) {
  s = trim_left(s);
  size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

// The text after a word: one blank separates it, the rest is kept as written.
std::string_view rest_of_line(std::string_view s) {
  if (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// A word in double quotes for a message, control bytes written as \xNN, so that a NUL or
// an escape sequence in the script neither cuts the message short nor reaches the terminal.
std::string quoted(std::string_view word) {
  std::string out = "\"";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A plain decimal: digits with an optional fraction ("2", "0.25", ".5", "3.").
std::optional<double> parse_decimal(std::string_view word) {
  bool digits = false, point = false;
  for (const char c : word) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return std::strtod(std::string(word).c_str(), nullptr);
}

class Parser {
 public:
  explicit Parser(ScriptError& error) : error_(error) {}

  bool line(int number, std::string_view text, std::vector<ScriptCommand>& out) {
    number_ = number;
    std::string_view rest = text;
    const std::string_view command = next_word(rest);
    if (command.empty() || command.front() == '#') return true;
    ScriptCommand cmd;
    cmd.line = number;
    if (command == "type") {
      cmd.kind = ScriptCommand::Kind::kKeys;
      const std::string_view typed = rest_of_line(rest);
      if (typed.empty()) return fail("type needs a text");
      cmd.keys = keys_for_text(typed);
      out.push_back(std::move(cmd));
      return true;
    }
    if (command == "radio") return radio(rest, cmd, out);
    rest = strip_comment(rest);
    if (command == "wait") {
      const std::optional<double> seconds = single_number(rest, "wait", "SECONDS");
      if (!seconds) return false;
      total_seconds_ += *seconds;
      if (total_seconds_ > kMaxScriptSeconds) return fail("the script runs too long");
      cmd.kind = ScriptCommand::Kind::kWait;
      cmd.cycles = std::llround(*seconds * static_cast<double>(kTimerInputHz));
    } else if (command == "key") {
      cmd.kind = ScriptCommand::Kind::kKeys;
      for (std::string_view name = next_word(rest); !name.empty(); name = next_word(rest)) {
        const std::optional<KeyStroke> key = key_by_name(name);
        if (!key) return fail("unknown key " + quoted(name));
        cmd.keys.push_back(*key);
      }
      if (cmd.keys.empty()) return fail("key needs a key name");
    } else if (command == "screen" || command == "screenshot") {
      cmd.kind =
          command == "screen" ? ScriptCommand::Kind::kScreen : ScriptCommand::Kind::kScreenshot;
      cmd.file = std::string(trim(rest));
      if (cmd.file.empty()) return fail(std::string(command) + " needs a file name");
      // The name goes to the system as a C string: a NUL would cut it short.
      if (cmd.file.find('\0') != std::string::npos) {
        return fail("the file name " + quoted(cmd.file) + " holds a NUL byte");
      }
    } else {
      return fail("unknown command " + quoted(command));
    }
    out.push_back(std::move(cmd));
    return true;
  }

 private:
  bool radio(std::string_view rest, ScriptCommand& cmd, std::vector<ScriptCommand>& out) {
    const std::string_view what = next_word(rest);
    if (what == "hell") {
      const std::optional<double> level = level_word(next_word(rest));
      if (!level) return false;
      cmd.kind = ScriptCommand::Kind::kRadioHell;
      cmd.level = *level;
      cmd.text = utf8_to_cp437(rest_of_line(rest));
      if (cmd.text.empty()) return fail("radio hell needs a text");
      out.push_back(std::move(cmd));
      return true;
    }
    if (what == "band") {
      rest = strip_comment(rest);
      const std::string_view state = next_word(rest);
      if ((state != "on" && state != "off") || !trim(rest).empty()) {
        return fail("radio band takes on or off");
      }
      cmd.kind = ScriptCommand::Kind::kRadioBand;
      cmd.on = state == "on";
      out.push_back(std::move(cmd));
      return true;
    }
    if (what == "level") {
      cmd.kind = ScriptCommand::Kind::kRadioLevel;
    } else if (what == "noise") {
      cmd.kind = ScriptCommand::Kind::kRadioNoise;
    } else if (what == "own") {
      cmd.kind = ScriptCommand::Kind::kRadioOwn;
    } else {
      return fail("radio takes level, noise, own, hell or band");
    }
    rest = strip_comment(rest);
    const std::optional<double> level = level_word(next_word(rest));
    if (!level) return false;
    if (!trim(rest).empty()) return fail("radio " + std::string(what) + " takes one level");
    cmd.level = *level;
    out.push_back(std::move(cmd));
    return true;
  }

  std::optional<double> level_word(std::string_view word) {
    const std::optional<double> level = parse_decimal(word);
    if (!level || *level > 1.0) {
      fail("a radio level is a number from 0 to 1");
      return std::nullopt;
    }
    return level;
  }

  std::optional<double> single_number(std::string_view rest, const char* command,
                                      const char* what) {
    const std::optional<double> value = parse_decimal(next_word(rest));
    if (!value || !trim(rest).empty()) {
      fail(std::string(command) + " takes one number, " + what);
      return std::nullopt;
    }
    return value;
  }

  bool fail(std::string message) {
    error_.line = number_;
    error_.message = std::move(message);
    return false;
  }

  ScriptError& error_;
  int number_ = 0;
  double total_seconds_ = 0;
};

}  // namespace

std::optional<std::vector<ScriptCommand>> parse_script(std::string_view text, ScriptError& error) {
  std::vector<ScriptCommand> commands;
  Parser parser(error);
  int number = 0;
  // Editors may start a UTF-8 file with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!parser.line(++number, line, commands)) return std::nullopt;
  }
  return commands;
}

}  // namespace torvak
