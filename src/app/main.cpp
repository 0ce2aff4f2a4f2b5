// torvak: the station in a window, or headless on virtual time from a script.
#include <cstdio>
#include <string>

#include "app/options.h"

int main(int argc, char** argv) {
  std::string error;
  const std::optional<torvak::HostOptions> options = torvak::parse_host_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "torvak: %s\nTry 'torvak --help'.\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(torvak::host_options_help().c_str(), stdout);
    return 0;
  }
  if (!options->render.empty()) return torvak::run_render(*options);
  if (!options->read.empty()) return torvak::run_read(*options);
  if (options->headless) return torvak::run_headless(*options);
#ifdef TORVAK_HAVE_LIVE
  return torvak::run_live(*options);
#else
  std::fputs(
      "torvak: this build has no window (built with TORVAK_LIVE=OFF); run it headless:\n"
      "  torvak --headless --script FILE\n",
      stderr);
  return 1;
#endif
}
