// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --render: a capture file as one tall picture.
#include <cstdio>

#include "app/options.h"
#include "tools/capture_render.h"

namespace torvak {

int run_render(const HostOptions& options) {
  RenderRequest request;
  request.capture = options.render[0];
  request.picture = options.render[1];
  request.settings = options.settings;
  request.from = options.render_from;
  request.count = options.render_count;
  request.slant_ppm = options.slant_ppm;
  RenderOutcome outcome;
  std::string error;
  if (!render_capture(request, outcome, error)) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %llu samples, %d x %d pixels\n", request.picture.c_str(),
              static_cast<unsigned long long>(outcome.samples), outcome.width, outcome.height);
  return 0;
}

}  // namespace torvak
