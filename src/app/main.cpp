// SPDX-License-Identifier: GPL-3.0-or-later
// torvak: the station in a window, or headless on virtual time from a script.
#include <cstdio>
#include <exception>
#include <string>

#include "app/options.h"
#include "host/common/exit_signals.h"

namespace {

int run(int argc, char** argv) {
  std::string error;
  std::optional<torvak::HostOptions> options = torvak::parse_host_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "torvak: %s\nTry 'torvak --help'.\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(torvak::host_options_help().c_str(), stdout);
    return 0;
  }
  if (!torvak::enter_data_dir(*options, error)) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  if (!options->render.empty()) return torvak::run_render(*options);
#ifdef TORVAK_HAVE_LIVE
  if (options->list_audio) return torvak::run_list_audio();
#else
  if (options->list_audio) {
    std::fputs("torvak: this build has no sound devices (built with TORVAK_LIVE=OFF)\n", stderr);
    return 1;
  }
#endif
  if (!options->read.empty()) return torvak::run_read(*options);
  if (options->headless) return torvak::run_headless(*options);
#ifdef TORVAK_HAVE_LIVE
  return torvak::run_window(*options);
#else
  std::fputs(
      "torvak: this build has no window (built with TORVAK_LIVE=OFF); run it headless:\n"
      "  torvak --headless --script FILE\n",
      stderr);
  return 1;
#endif
}

}  // namespace

// Every failure has its own message on its way out; one that is not caught on the way
// still ends with one line and a status rather than an abort.
int main(int argc, char** argv) {
  // Before anything can write (and before the keying guard is forked, which keeps it):
  // a closed pipe or socket, or a file-size limit, fails a write instead of ending us.
  torvak::ignore_write_signals();
  try {
    return run(argc, argv);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "torvak: internal error: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "torvak: internal error\n");
  }
  return 1;
}
