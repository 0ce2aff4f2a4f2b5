// SPDX-License-Identifier: GPL-3.0-or-later
// One tall picture of a whole reception: the samples of a capture file drawn by the
// station's own raster and grey tables, line after line downwards, on a graphics screen
// tall enough that the raster never returns to the top.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torvak {

struct RenderRequest {
  std::string capture;            // any file of sample bytes, as a capture writes them
  std::string picture;            // the PNG to write
  std::string settings;           // a Torvak.ini to draw with; empty: the working directory's
  uint64_t from = 0;              // first sample
  std::optional<uint64_t> count;  // samples from there (default: to the end)
  double slant_ppm = 0;           // the remote's speed against the station's, + when faster
  int threads = 0;                // drawing at once; 0: one for each processor
};

struct RenderOutcome {
  uint64_t samples = 0;  // drawn
  int width = 0;         // of the picture
  int height = 0;
  int parts = 0;  // drawn apart, on screens of their own
};

// The tallest picture: the raster's rows are 16-bit signed.
inline constexpr int kRenderMaxHeight = 32767;

// False with a reason in `error` when a file cannot be read or written, or the
// reception needs a taller picture than kRenderMaxHeight.
bool render_capture(const RenderRequest& request, RenderOutcome& outcome, std::string& error);

}  // namespace torvak
