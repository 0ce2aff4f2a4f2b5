// SPDX-License-Identifier: GPL-3.0-or-later
// Tall pictures of a whole reception: the samples of a capture file drawn by the
// station's own raster and grey tables, line after line downwards, on a graphics screen
// tall enough that the raster never returns to the top. A reception too long for one
// picture is cut into pages of whole raster lines, numbered after the picture's name
// (OUT.png: OUT-1.png, OUT-2.png, ...), which stacked make the one tall picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvak {

// The tallest page: what Debian's ImageMagick opens under its default resource policy
// (16KP high); viewers built on cairo stop at 32767 rows.
inline constexpr int kRenderPageRows = 16000;

struct RenderRequest {
  std::string capture;              // any file of sample bytes, as a capture writes them
  std::string picture;              // the PNG to write
  std::string settings;             // a Torvak.ini to draw with; empty: the working directory's
  uint64_t from = 0;                // first sample
  std::optional<uint64_t> count;    // samples from there (default: to the end)
  double slant_ppm = 0;             // the remote's speed against the station's, + when faster
  int threads = 0;                  // drawing at once; 0: one for each processor
  int page_rows = kRenderPageRows;  // the tallest page (kRenderMaxHeight at most)
};

struct RenderOutcome {
  struct Picture {
    std::string path;
    int height = 0;
  };
  uint64_t samples = 0;           // drawn
  int width = 0;                  // of every picture
  std::vector<Picture> pictures;  // one, or the pages in order
  int parts = 0;                  // drawn apart, on screens of their own
};

// The tallest screen a part is drawn on: the raster's rows are 16-bit signed.
inline constexpr int kRenderMaxHeight = 32767;

// False with a reason in `error` when a file cannot be read or written.
bool render_capture(const RenderRequest& request, RenderOutcome& outcome, std::string& error);

}  // namespace torvak
