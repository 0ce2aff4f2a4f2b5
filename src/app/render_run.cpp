// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --render: a capture file as one tall picture, or numbered pages of it.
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
  const auto samples = static_cast<unsigned long long>(outcome.samples);
  if (outcome.pictures.size() == 1) {
    std::printf("%s: %llu samples, %d x %d pixels\n", outcome.pictures[0].path.c_str(), samples,
                outcome.width, outcome.pictures[0].height);
    return 0;
  }
  for (const RenderOutcome::Picture& page : outcome.pictures) {
    std::printf("%s: %d x %d pixels\n", page.path.c_str(), outcome.width, page.height);
  }
  std::printf("%llu samples on %zu pages\n", samples, outcome.pictures.size());
  return 0;
}

}  // namespace torvak
