// SPDX-License-Identifier: GPL-3.0-or-later
// Host options of the torvak executable (the station program itself takes none).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/audio_options.h"
#include "host/rig/keying_setup.h"

namespace torvak {

class SimBand;

struct HostOptions {
  bool help = false;
  bool list_audio = false;  // --list-audio
  // --data-dir [DIR]: the station's files in DIR, or ("") in the user's data folder.
  std::optional<std::string> data_dir;
  bool headless = false;
  std::string script;    // --script FILE (headless)
  std::string port_log;  // --port-log FILE
  uint16_t lpt_base = 0x378;
  std::string parport;                // --parport DEVICE (live: real port through ppdev)
  KeyingSetup keying;                 // --ptt, --key, --rig, --rig-port
  std::optional<bool> band;           // --band on|off (default: on live, off headless)
  std::optional<uint64_t> band_seed;  // --band-seed N
  // --render CAPTURE OUT.png, with --from, --count, --settings, --slant
  std::vector<std::string> render;
  uint64_t render_from = 0;
  std::optional<uint64_t> render_count;
  std::string settings;
  double slant_ppm = 0;
  std::string read;  // --read FILE: a sound or capture file read as text
  // --spots PORT: spots of the stations read, served over telnet on --spots-address;
  // --mycall names the spotter.
  std::optional<uint16_t> spots_port;
  std::string spots_address = "127.0.0.1";
  std::string mycall;
  // --mode, --mode-save, --rx-audio, --rx-ppm, --tone, --shift, --tx-audio, --tx-edge-ms,
  // --tx-rate
  AudioOptions audio;
};

// Parses argv; on a bad option returns nothing and writes the reason to `error`.
std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error);
std::string host_options_help();

// The simulated band for the printer port as the options ask for it: on in a window and
// off in a headless run unless --band says otherwise, seeded by --band-seed (else from the
// clock in a window, SimBand::kDefaultSeed headless).
std::unique_ptr<SimBand> build_band(const HostOptions& options);

// Whether the options name anything that keys a real transmitter (a printer port, a
// serial line, the rig's PTT): such a run starts the keying guard.
bool keys_a_transmitter(const HostOptions& options);

// --data-dir: makes the folder the current directory (the user's data folder made first
// when missing), with the paths the command line names taken from where it was given.
// False, with the reason in `error`, when the folder cannot be had or written in.
bool enter_data_dir(HostOptions& options, std::string& error);

// Each returns the process exit status.
int run_headless(const HostOptions& options);
int run_window(const HostOptions& options);
int run_render(const HostOptions& options);
int run_list_audio();
int run_read(const HostOptions& options);

}  // namespace torvak
