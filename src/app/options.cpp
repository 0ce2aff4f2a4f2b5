#include "app/options.h"

#include <string_view>

namespace torvak {

namespace {

// "378", "3bc", "0x278": a 16-bit port address in hexadecimal.
std::optional<uint16_t> parse_hex_port(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool inline_value = false;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    const bool takes_value =
        arg == "--script" || arg == "--port-log" || arg == "--lpt-base" || arg == "--parport";
    if (takes_value && !inline_value) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      value = argv[++i];
    } else if (!takes_value && inline_value) {
      error = std::string(arg) + " takes no value";
      return std::nullopt;
    }
    if (takes_value && value.empty()) {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--script") {
      options.script = value;
    } else if (arg == "--port-log") {
      options.port_log = value;
    } else if (arg == "--parport") {
      options.parport = value;
    } else if (arg == "--lpt-base") {
      const std::optional<uint16_t> base = parse_hex_port(value);
      if (!base) {
        error = "--lpt-base takes a hexadecimal port address (for example 378), not \"" +
                std::string(value) + "\"";
        return std::nullopt;
      }
      options.lpt_base = *base;
    } else {
      error = "unknown option \"" + std::string(arg) + "\"";
      return std::nullopt;
    }
  }
  if (options.help) return options;
  if (options.headless) {
    if (options.script.empty()) {
      error = "--headless needs --script FILE";
      return std::nullopt;
    }
    if (!options.parport.empty()) {
      error = "--parport is for the window (a headless run has the simulated receiver)";
      return std::nullopt;
    }
  } else if (!options.script.empty() || !options.port_log.empty()) {
    error = std::string(!options.script.empty() ? "--script" : "--port-log") +
            " is for a headless run (add --headless)";
    return std::nullopt;
  }
  return options;
}

const char* host_options_help() {
  return "Usage:\n"
         "  torvak                  the station in a window, on real time\n"
         "  torvak --parport /dev/parport0\n"
         "                          ... keying a real printer port through ppdev\n"
         "  torvak --lpt-base HEX   printer port address the BIOS reports (default 378)\n"
         "  torvak --headless --script FILE [--port-log FILE] [--lpt-base HEX]\n"
         "                          the station on virtual time, driven by a script\n"
         "  torvak --help           this text\n"
         "\n"
         "Without --parport the printer port has a simulated receiver plugged in. The\n"
         "station's files (Torvak.ini, HELLMSG0.TXT to HELLMSG9.TXT, HELLRX1.HRX,\n"
         "HELLRX2.HRX) live in the current directory.\n"
         "\n"
         "Script commands, one a line; # at the start of a word starts a comment, but\n"
         "the text of type and radio hell runs to the end of the line:\n"
         "  wait SECONDS       let that much virtual time pass (decimals allowed)\n"
         "  key NAME...        press keys: a printable character, ESC, ENTER,\n"
         "                     BACKSPACE, TAB, SHIFT+TAB, SPACE, HOME, END, UP, DOWN,\n"
         "                     LEFT, RIGHT, PGUP, PGDN, INS, DEL, F1..F12,\n"
         "                     ALT+A..ALT+Z, ALT+0..ALT+9, ALT+BACKSPACE\n"
         "  type TEXT          type the rest of the line\n"
         "  screen FILE        write the character grid as UTF-8 text\n"
         "  screenshot FILE    write the screen as a PNG\n"
         "  radio level L      the receiver hears a steady signal of strength L (0..1)\n"
         "  radio noise L      seeded noise of amplitude L\n"
         "  radio own L        the station's own carrier is heard at L\n"
         "  radio hell L TEXT  a remote station starts sending TEXT in Feld-Hell\n"
         "\n"
         "--port-log FILE writes every port write as CYCLES PORT VALUE (timer input\n"
         "cycles of 1/1193181 s since start; port and byte in upper-case hex).\n";
}

}  // namespace torvak
