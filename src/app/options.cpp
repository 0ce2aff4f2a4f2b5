// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/file_checks.h"
#include "host/reader/spot_line.h"
#include "platform/chip_ports.h"
#include "tools/capture_render.h"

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

// A file or device name: an empty one would be taken for no option at all.
const CLI::Validator kNamed(
    [](std::string& text) { return text.empty() ? std::string("takes a name, not \"\"") : ""; }, "",
    "named");

// CLI::Range lets NaN through (every comparison with it is false): a number, finite, within
// the range.
CLI::Validator finite_range(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) -> std::string {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
            value >= lo && value <= hi) {
          return {};
        }
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", lo, hi);
        return std::string("takes a number from ") + range + ", not \"" + text + "\"";
      },
      "", "finite range");
}

// --from and --count: a number of samples, at least `least`; no sign (CLI11 lets "-5" wrap
// round to 2^64 - 5).
uint64_t sample_count(const char* option, const std::string& text, uint64_t least) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least) {
    throw CLI::ValidationError(option, "takes a number of samples from " + std::to_string(least) +
                                           ", not \"" + text + "\"");
  }
  return value;
}

// --rx-ppm: a number of ppm, or "auto".
void parse_rx_ppm(const std::string& text, AudioOptions& audio) {
  if (text == "auto") {
    audio.rx_ppm_auto = true;
    return;
  }
  size_t used = 0;
  double ppm = 0;
  try {
    ppm = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !(ppm >= -100000 && ppm <= 100000)) {
    throw CLI::ValidationError("--rx-ppm",
                               "takes ppm from -100000 to 100000 or auto, not \"" + text + "\"");
  }
  audio.rx_ppm = ppm;
  audio.rx_ppm_auto = false;
}

constexpr const char* kScriptHelp =
    "Without --parport the printer port has a simulated band plugged in: remote\n"
    "stations calling in Feld-Hell, the station's own carrier, and stations that\n"
    "answer: call one that called CQ (its call, DE, yours) and it gives a report,\n"
    "send yours and it sends its 73; a CQ of yours is answered too (silent with\n"
    "--band off, and in a headless run until radio band on).\n"
    "\n"
    "The station's files (Torvak.ini, HELLMSG0.TXT to HELLMSG9.TXT, HELLRX1.HRX,\n"
    "HELLRX2.HRX, pictures) live in the current directory, or in --data-dir's\n"
    "folder; files named on the command line are found from where it was given.\n"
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
    "  radio band on|off  the simulated band starts calling (or falls silent)\n"
    "\n"
    "--port-log FILE writes every port write as CYCLES PORT VALUE (timer input\n"
    "cycles of 1/1193181 s since start; port and byte in upper-case hex): virtual\n"
    "time in a headless run, the computer's clock at the moment of the write in a\n"
    "window.\n"
    "\n"
    "--rx-audio takes the detector's input from sound instead of the simulated\n"
    "band: a WAV or FLAC file at any rate (played on the station's clock from a\n"
    "quarter second after the station first listens), or in the window a capture\n"
    "device (default: the default one). --rx-ppm N takes out a speed error of the\n"
    "received keying (+: it runs fast, as from a sound card that samples slow);\n"
    "auto applies the slant meter's reading once it is steady. The detector finds\n"
    "the signal within 150 Hz of --tone and follows it (--afc off: it listens at\n"
    "the tone alone); a click on the waterfall tunes it there at once. --tx-audio\n"
    "keys a tone with the carrier: a file headless (16-bit mono, sample n at n /\n"
    "rate s of the run), a playback device in the window.\n"
    "\n"
    "--mode sets the sound up for a Hell mode and runs the station at its symbol\n"
    "rate, read from Torvak.ini's place without changing the file (--mode-save\n"
    "keeps it there): feld (Feld-Hell, 245 half-dots a second), slow (Slow Hell,\n"
    "30.625), x5 (Hell X5, 1225), x9 (Hell X9, 2205, tone 1500 Hz), fsk245 and\n"
    "fsk105 (FSK-Hell at 245 half-dots a second, shifts 122.5 and 55 Hz: keyed\n"
    "half-dots on the lower tone, unkeyed ones on the upper). The detector's band\n"
    "and the transmitter's edges follow the station's half-dot.\n";

// A Hamlib model number: 1 to 999999.
std::optional<int> parse_model(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int model = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    model = model * 10 + (c - '0');
  }
  if (model == 0) return std::nullopt;
  return model;
}

// --ptt and --key: "rts:DEVICE" or "dtr:DEVICE".
SerialLineSpec serial_line_option(const char* option, const std::string& text) {
  std::string error;
  const std::optional<SerialLineSpec> wanted = parse_serial_line(text, error);
  if (!wanted) throw CLI::ValidationError(option, error);
  return *wanted;
}

// The run itself: where, how, and its record.
void describe_run_options(CLI::App& app, HostOptions& options) {
  app.description(
      "torvak: a Feld-Hell station with a Morse transmit mode.\n"
      "  torvak                                  the station in a window, on real time\n"
      "  torvak --parport /dev/parport0          ... keying a real printer port\n"
      "  torvak --headless --script FILE [...]   the station on virtual time, from a script\n"
      "  torvak --ptt rts:/dev/ttyUSB0           ... PTT on a serial port's RTS line\n"
      "  torvak --rig 2 --rig-port 127.0.0.1:4532 --ptt rig\n"
      "                                          ... PTT through the rig's control (rigctld)\n"
      "  torvak --list-audio                     the sound devices, as --rx-audio and --tx-audio "
      "name them\n"
      "  torvak --rx-audio default --tx-audio default\n"
      "                                          ... receiving and sending through a sound card\n"
      "  torvak --mode x5 --rx-audio default --tx-audio default\n"
      "                                          ... in Hell X5 (or slow, x9, fsk245, fsk105)");
  app.footer(kScriptHelp);
  app.get_formatter()->column_width(28);
  app.add_option("--data-dir", options.data_dir,
                 "keep the station's files in DIR; without DIR in $XDG_DATA_HOME/torvak\n"
                 "(~/.local/share/torvak), made on first start: the desktop entry's way")
      ->type_name("[DIR]")
      ->expected(0, 1);
  app.add_flag("--list-audio", options.list_audio,
               "list the capture and playback devices by the names --rx-audio and\n"
               "--tx-audio take, and exit");
  app.add_flag("--headless", options.headless, "the station on virtual time, driven by a script");
  app.add_option("--script", options.script, "the headless run's script")
      ->type_name("FILE")
      ->check(kNamed);
  app.add_option("--port-log", options.port_log, "write every port write to FILE")
      ->type_name("FILE")
      ->check(kNamed);
}

// What keys the transmitter: the printer port, serial lines, the rig.
void describe_keying_options(CLI::App& app, HostOptions& options) {
  app.add_option_function<std::string>(
         "--lpt-base",
         [&options](const std::string& text) {
           const std::optional<uint16_t> base = parse_hex_port(text);
           if (!base) {
             throw CLI::ValidationError(
                 "--lpt-base",
                 "takes a hexadecimal port address (for example 378), not \"" + text + "\"");
           }
           // The printer port answers first on the bus: over a chip's ports it would
           // take the tick's timer or its interrupt controller from the program.
           if (const ChipPorts* chip = chip_under_lpt(*base)) {
             char range[64];
             std::snprintf(range, sizeof range, "%Xh-%Xh would cover %s at %Xh-%Xh", *base,
                           *base + 2u, chip->chip, chip->first, chip->last);
             throw CLI::ValidationError("--lpt-base",
                                        "the printer port's registers " + std::string(range));
           }
           options.lpt_base = *base;
         },
         "printer port address the BIOS reports (default 378)")
      ->type_name("HEX");
  app.add_option("--parport", options.parport, "key a real printer port through ppdev")
      ->type_name("DEVICE")
      ->check(kNamed);
  app.add_option_function<std::string>(
         "--ptt",
         [&options](const std::string& text) {
           if (text == "rig") {
             options.keying.ptt_rig = true;
           } else {
             options.keying.ptt_line = serial_line_option("--ptt", text);
           }
         },
         "PTT while transmitting: RTS or DTR of a serial port, or the rig's")
      ->type_name("rts:DEVICE|dtr:DEVICE|rig");
  app.add_option_function<std::string>(
         "--key",
         [&options](const std::string& text) {
           options.keying.key_line = serial_line_option("--key", text);
         },
         "a serial line that follows the carrier (CW keying)")
      ->type_name("rts:DEVICE|dtr:DEVICE");
  app.add_option_function<std::string>(
         "--rig",
         [&options](const std::string& text) {
           const std::optional<int> model = parse_model(text);
           if (!model) {
             throw CLI::ValidationError(
                 "--rig",
                 "takes Hamlib's model number (rigctl --list shows them), not \"" + text + "\"");
           }
           options.keying.rig_model = *model;
         },
         "Hamlib's rig model (2: a running rigctld)")
      ->type_name("MODEL");
  app.add_option("--rig-port", options.keying.rig_port,
                 "the rig's serial device, or HOST:PORT of a running rigctld")
      ->type_name("DEV|HOST:PORT")
      ->check(kNamed);
}

// The simulated band on the printer port.
void describe_band_options(CLI::App& app, HostOptions& options) {
  app.add_option_function<std::string>(
         "--band",
         [&options](const std::string& state) {
           if (state != "on" && state != "off") {
             throw CLI::ValidationError("--band", "takes on or off, not \"" + state + "\"");
           }
           options.band = state == "on";
         },
         "the simulated band (default on; headless off)")
      ->type_name("on|off");
  app.add_option_function<std::string>(
         "--band-seed",
         [&options](const std::string& text) {
           uint64_t seed = 0;
           const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
           if (error != std::errc() || end != text.data() + text.size()) {
             throw CLI::ValidationError("--band-seed",
                                        "takes a number from 0 to 2^64 - 1, not \"" + text + "\"");
           }
           options.band_seed = seed;
         },
         "the band's seed (default from the clock; headless 1)")
      ->type_name("N");
}

// A capture drawn as pictures.
void describe_render_options(CLI::App& app, HostOptions& options) {
  app.add_option("--render", options.render,
                 "draw a capture file as one tall picture of the whole reception (pages\n"
                 "OUT-1.png, OUT-2.png, ... of at most " +
                     std::to_string(kRenderPageRows) + " rows when it is longer)")
      ->type_name("CAPTURE OUT.png")
      ->option_text("CAPTURE OUT.png")  // CLI11 would add " x 2"
      ->expected(2)
      ->check(kNamed);
  app.add_option_function<std::string>(
         "--from",
         [&options](const std::string& text) {
           options.render_from = sample_count("--from", text, 0);
         },
         "--render: the first sample")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--count",
         [&options](const std::string& text) {
           options.render_count = sample_count("--count", text, 1);
         },
         "--render: this many samples")
      ->type_name("M");
  app.add_option("--settings", options.settings,
                 "--render: draw with these settings (default: ./Torvak.ini)")
      ->type_name("FILE")
      ->check(kNamed);
  app.add_option("--slant", options.slant_ppm,
                 "--render: re-time the samples by the remote's speed error (ppm, + faster)")
      ->type_name("PPM")
      ->check(finite_range(-100000.0, 100000.0));
}

// Received Hell read as text, and the spots of the calls read.
void describe_reading_options(CLI::App& app, HostOptions& options) {
  app.add_option("--read", options.read,
                 "print the Hell text in a sound file (each signal: tone, text) or capture (.HRX)")
      ->type_name("FILE")
      ->check(kNamed);
  app.add_option("--spots", options.spots_port,
                 "serve spots of the calls read (DX-cluster lines) over telnet on this port")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535));
  app.add_option("--spots-address", options.spots_address,
                 "--spots: listen on this address (default 127.0.0.1, this computer only)")
      ->type_name("ADDRESS")
      ->check(kNamed);
  app.add_option_function<std::string>(
         "--mycall",
         [&options](const std::string& text) {
           const std::optional<std::string> call = reader::spotter_call(text);
           if (!call) {
             throw CLI::ValidationError(
                 "--mycall", "takes letters, digits and '/' (at most 12), not \"" + text + "\"");
           }
           options.mycall = *call;
         },
         "--spots: the spotter's call sign")
      ->type_name("CALL");
}

// The sound card: the Hell mode, received audio, the keyed tone.
void describe_sound_options(CLI::App& app, AudioOptions& audio) {
  app.add_option_function<std::string>(
         "--mode",
         [&audio](const std::string& name) {
           audio.mode = find_hell_mode(name);
           if (audio.mode == nullptr) {
             throw CLI::ValidationError(
                 "--mode", "takes feld, slow, x5, x9, fsk245 or fsk105, not \"" + name + "\"");
           }
         },
         "Hell mode: its sound and symbol rate (default: feld's sound, Torvak.ini's rate)")
      ->type_name("feld|slow|x5|x9|fsk245|fsk105");
  app.add_flag("--mode-save", audio.mode_save, "--mode: keep the mode's symbol rate in Torvak.ini");
  app.add_option("--rx-audio", audio.rx_audio, "detector input from a sound file or capture device")
      ->type_name("FILE|DEVICE")
      ->check(kNamed);
  app.add_option_function<std::string>(
         "--rx-ppm", [&audio](const std::string& text) { parse_rx_ppm(text, audio); },
         "--rx-audio: take out a speed error (ppm, + fast), or auto")
      ->type_name("N|auto");
  app.add_option_function<std::string>(
         "--afc",
         [&audio](const std::string& state) {
           if (state != "on" && state != "off") {
             throw CLI::ValidationError("--afc", "takes on or off, not \"" + state + "\"");
           }
           audio.afc = state == "on";
         },
         "--rx-audio: tune to the signal near --tone and follow it (default on)")
      ->type_name("on|off");
  app.add_option("--tone", audio.tone_hz, "audio tone received and sent (default: the mode's)")
      ->type_name("HZ")
      ->check(finite_range(kLowestToneHz, kHighestToneHz));
  app.add_option("--shift", audio.shift_hz, "FSK: the two tones' distance (0: on and off keying)")
      ->type_name("HZ")
      ->check(finite_range(0.0, 1000.0));
  app.add_option("--tx-audio", audio.tx_audio, "key a tone: a playback device or a WAV file")
      ->type_name("DEVICE|FILE.wav")
      ->check(kNamed);
  app.add_option("--tx-edge-ms", audio.tx_edge_ms,
                 "--tx-audio: rise and fall (default 0.98 half-dot: 4 ms in Feld-Hell)")
      ->type_name("MS")
      ->check(finite_range(0.0, 50.0));
  app.add_option("--tx-rate", audio.tx_rate, "--tx-audio: samples a second (default 48000)")
      ->type_name("HZ")
      ->check(CLI::Range(8000, 192000));
}

// Every host option, bound to `options`. One line in its group is all a new option needs.
void describe_options(CLI::App& app, HostOptions& options) {
  describe_run_options(app, options);
  describe_keying_options(app, options);
  describe_band_options(app, options);
  describe_render_options(app, options);
  describe_reading_options(app, options);
  describe_sound_options(app, options.audio);
}

// Combinations that each option alone cannot judge.
std::string check_combination(const HostOptions& options) {
  if (options.list_audio) {
    const KeyingSetup& keying = options.keying;
    if (options.headless || !options.script.empty() || !options.render.empty() ||
        !options.audio.rx_audio.empty() || !options.audio.tx_audio.empty() ||
        !options.parport.empty() || keying.ptt_line || keying.ptt_rig || keying.key_line) {
      return "--list-audio lists the sound devices and runs no station (give it alone)";
    }
    return {};
  }
  const std::string keying = check_keying_setup(options.keying);
  if (!keying.empty()) return keying;
  const bool render_part = options.render_from != 0 || options.render_count ||
                           !options.settings.empty() || options.slant_ppm != 0;
  const AudioOptions& audio = options.audio;
  const AudioOptions defaults;
  const bool audio_part = !audio.rx_audio.empty() || !audio.tx_audio.empty();
  if (audio.mode_save && audio.mode == nullptr) return "--mode-save goes with --mode";
  if (!options.render.empty()) {
    if (options.keying.ptt_line || options.keying.ptt_rig || options.keying.key_line) {
      return "--render makes a picture and keys nothing (drop --ptt and --key)";
    }
    if (options.headless || !options.parport.empty() || !options.script.empty() || audio_part ||
        audio.mode != nullptr) {
      return "--render makes a picture and runs no station (drop --headless, --script, --parport,"
             " --rx-audio, --tx-audio, --mode)";
    }
    return {};
  }
  if (render_part) return "--from, --count, --settings and --slant go with --render";
  const bool spots_part = options.spots_port || !options.mycall.empty() ||
                          options.spots_address != HostOptions{}.spots_address;
  if (spots_part) {
    if (!options.spots_port) return "--mycall and --spots-address go with --spots";
    if (options.mycall.empty()) return "--spots needs --mycall CALL (the spotter's name)";
    if (audio.rx_audio.empty() || options.headless || !options.read.empty()) {
      return "--spots reads the received audio in a window: it needs --rx-audio";
    }
  }
  if (!options.read.empty()) {
    if (options.headless || !options.script.empty() || audio_part || !options.parport.empty() ||
        options.keying.ptt_line || options.keying.ptt_rig || options.keying.key_line) {
      return "--read prints text and runs no station (drop --headless, --script, --parport,"
             " --rx-audio, --tx-audio, --ptt, --key)";
    }
    return {};
  }
  if (audio.rx_audio.empty() && (audio.rx_ppm != 0 || audio.rx_ppm_auto)) {
    return "--rx-ppm goes with --rx-audio";
  }
  if (audio.rx_audio.empty() && audio.afc) return "--afc goes with --rx-audio";
  if (audio.tx_audio.empty() && (audio.tx_edge_ms || audio.tx_rate != defaults.tx_rate)) {
    return "--tx-edge-ms and --tx-rate go with --tx-audio";
  }
  if (!audio_part && (audio.tone_hz || audio.shift_hz)) {
    return "--tone and --shift go with --rx-audio or --tx-audio";
  }
  {
    const double tone = audio.tone_hz.value_or(audio.hell_mode().tone_hz);
    const double shift = audio.shift_hz.value_or(audio.hell_mode().shift_hz);
    if (tone - shift / 2 < kLowestToneHz || tone + shift / 2 > kHighestToneHz) {
      return "the two tones (--tone +- --shift / 2) must lie between 100 and 3500 Hz";
    }
  }
  if (!audio.rx_audio.empty() && !options.parport.empty()) {
    return "--rx-audio and --parport both drive the detector input: choose one";
  }
  if (options.headless) {
    if (options.script.empty()) return "--headless needs --script FILE";
    if (!audio.tx_audio.empty() && !sound_file_name(audio.tx_audio)) {
      return "--tx-audio " + audio.tx_audio +
             ": a headless run writes a sound file, named .wav or .flac (playback devices are"
             " for the window)";
    }
    if (!options.parport.empty()) {
      return "--parport is for the window (a headless run has the simulated receiver)";
    }
  } else if (!options.script.empty()) {
    return "--script is for a headless run (add --headless)";
  }
  if (!options.parport.empty() && (options.band || options.band_seed)) {
    return "--band and --band-seed are for the simulated printer port, not with --parport";
  }
  if (!audio.rx_audio.empty() && (options.band || options.band_seed)) {
    return "--band and --band-seed are for the simulated band, which --rx-audio replaces";
  }
  return {};
}

}  // namespace

std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error) {
  HostOptions options;
  CLI::App app;
  describe_options(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    HostOptions help;
    help.help = true;
    return help;
  } catch (const CLI::ParseError& parse_error) {
    error = parse_error.what();
    return std::nullopt;
  }
  error = check_combination(options);
  if (error.empty()) error = check_files(options);
  if (!error.empty()) return std::nullopt;
  return options;
}

bool keys_a_transmitter(const HostOptions& options) {
  const KeyingSetup& keying = options.keying;
  return !options.parport.empty() || keying.ptt_line || keying.key_line || keying.ptt_rig;
}

std::string host_options_help() {
  HostOptions unused;
  CLI::App app;
  describe_options(app, unused);
  app.name("torvak");
  return app.help();
}

}  // namespace torvak
