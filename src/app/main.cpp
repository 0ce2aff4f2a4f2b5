// torvak: the station in a window, or headless on virtual time from a script.
#include <cstdio>
#include <string>

#include "app/options.h"

int main(int argc, char** argv) {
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
