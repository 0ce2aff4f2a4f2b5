// Host options of the torvak executable (the station program itself takes none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/rig/keying_setup.h"

namespace torvak {

struct HostOptions {
  bool help = false;
  bool headless = false;
  std::string script;    // --script FILE (headless)
  std::string port_log;  // --port-log FILE
  uint16_t lpt_base = 0x378;
  std::string parport;  // --parport DEVICE (live: real port through ppdev)
  KeyingSetup keying;   // --ptt, --key, --rig, --rig-port
  // --render CAPTURE OUT.png, with --from, --count, --settings, --slant
  std::vector<std::string> render;
  uint64_t render_from = 0;
  std::optional<uint64_t> render_count;
  std::string settings;
  double slant_ppm = 0;
};

// Parses argv; on a bad option returns nothing and writes the reason to `error`.
std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error);
std::string host_options_help();

// Each returns the process exit status.
int run_headless(const HostOptions& options);
int run_live(const HostOptions& options);
int run_render(const HostOptions& options);

}  // namespace torvak
