#include "host/sim/capture_render.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "display/grey_palette.h"
#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"
#include "host/sim/png_writer.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/settings.h"

namespace torvak {

namespace {

namespace fs = std::filesystem;

// The settings to draw with, in a directory of their own when they come from a file of
// another name (the station reads only Torvak.ini).
class SettingsPlace {
 public:
  bool prepare(const std::string& settings, std::string& error) {
    if (settings.empty()) {
      dir_ = ".";
      return true;
    }
    if (!std::ifstream(settings, std::ios::binary)) {
      error = "cannot read the settings " + settings + ": " + std::strerror(errno);
      return false;
    }
    std::string scratch = (fs::temp_directory_path() / "torvak-render-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
      error = std::string("cannot make a scratch directory: ") + std::strerror(errno);
      return false;
    }
    dir_ = scratch;
    scratch_ = true;
    std::error_code ec;
    fs::copy_file(settings, dir_ / kSettingsFileName, ec);
    if (ec) {
      error = "cannot copy the settings " + settings + ": " + ec.message();
      return false;
    }
    return true;
  }
  ~SettingsPlace() {
    std::error_code ec;
    if (scratch_) fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  bool scratch_ = false;
};

// Columns a raster line holds at least: from x = 1 in steps of the width while x stays
// within the column limit, less the five-column repeat with which a new line starts and
// the five columns of a width change.
int columns_per_line(const Program& p) {
  const int w = p.timing.column_width;
  const int limit = p.layout.raster_right - w - 1;
  const int columns = limit < 1 ? 1 : (limit - 1) / w + 1;
  return columns > 20 ? columns - 10 : 1;
}

// Re-times the samples by the remote's speed: an output sample takes the input sample
// at k / (1 + ppm 1e-6), so a faster remote's shorter columns come out full height.
class Retimer {
 public:
  explicit Retimer(double ppm)
      : step_(static_cast<uint64_t>(std::llround(4294967296.0 / (1.0 + ppm * 1e-6)))) {}
  // The input index of the next output sample (32.32 fixed point, exact over any length).
  uint64_t next() {
    const uint64_t index = position_ >> 32;
    position_ += step_;
    return index;
  }
  // Output samples for `inputs` input samples: those whose input index is below it.
  uint64_t outputs_for(uint64_t inputs) const {
    __extension__ using Wide = unsigned __int128;
    return static_cast<uint64_t>(((static_cast<Wide>(inputs) << 32) + step_ - 1) / step_);
  }

 private:
  uint64_t step_;
  uint64_t position_ = 0;
};

}  // namespace

bool render_capture(const RenderRequest& request, RenderOutcome& outcome, std::string& error) {
  std::FILE* capture = std::fopen(request.capture.c_str(), "rb");
  if (capture == nullptr) {
    error = "cannot read the capture " + request.capture + ": " + std::strerror(errno);
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(capture, &std::fclose);
  std::error_code ec;
  const uintmax_t size = fs::file_size(request.capture, ec);
  if (ec) {
    error = "cannot read the capture " + request.capture + ": " + ec.message();
    return false;
  }
  const uint64_t from = std::min<uint64_t>(request.from, size);
  const uint64_t available = size - from;
  const uint64_t inputs = request.count ? std::min(*request.count, available) : available;
  if (from > 0 && std::fseek(capture, static_cast<long>(from), SEEK_SET) != 0) {
    error = "cannot read the capture " + request.capture + ": " + std::strerror(errno);
    return false;
  }

  SettingsPlace place;
  if (!place.prepare(request.settings, error)) return false;

  // The geometry first, on a machine that draws nothing, to know how tall a page is.
  SimHost host;
  PcConfig config;
  config.workdir = place.dir();
  config.lpt_base = 0;
  Retimer retimer(request.slant_ppm);
  const uint64_t samples = retimer.outputs_for(inputs);
  int height = 0;
  {
    Pc probe_pc(host, config);
    Program probe(probe_pc);
    load_settings(probe);
    derive_tick_timing(probe);
    init_raster_geometry(probe);
    set_station_layout(probe);
    const uint64_t per_line =
        static_cast<uint64_t>(columns_per_line(probe)) *
        static_cast<uint64_t>(probe.timing.samples_per_column);
    const uint64_t lines = (samples + per_line - 1) / per_line + 1;
    const uint64_t needed =
        lines * probe.raster.line_pitch + 2 * static_cast<uint64_t>(probe.timing.samples_per_column) + 2;
    if (needed > kRenderMaxHeight) {
      const uint64_t most = (kRenderMaxHeight / probe.raster.line_pitch - 2) * per_line;
      error = "the reception needs a picture " + std::to_string(needed) + " rows tall, at most " +
              std::to_string(kRenderMaxHeight) + ": render parts of at most " +
              std::to_string(most) + " samples with --from and --count";
      return false;
    }
    height = static_cast<int>(needed);
  }

  SimHost draw_host;
  config.graphics_height = height;
  Pc pc(draw_host, config);
  const auto program = std::make_unique<Program>(pc);
  Program& p = *program;
  load_settings(p);
  derive_tick_timing(p);
  init_raster_geometry(p);
  set_station_layout(p);
  p.layout.raster_bottom = static_cast<int16_t>(height - 1);
  set_station_mode(p);
  build_grey_tables(p);
  set_raster_limits(p);
  // The bytes are the levels as drawn: nothing more to subtract.
  p.settings.ad_offset = 0;

  std::vector<uint8_t> block(1 << 20);
  uint64_t block_start = 0, block_end = 0;  // input indices held in `block`
  uint64_t read_total = 0;
  int pending = 0;
  for (uint64_t k = 0; k < samples; ++k) {
    const uint64_t index = retimer.next();
    while (index >= block_end) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), inputs - read_total));
      const size_t got = std::fread(block.data(), 1, want, capture);
      if (got == 0) {
        error = "cannot read the capture " + request.capture;
        return false;
      }
      block_start = read_total;
      read_total += got;
      block_end = read_total;
    }
    ring_push(p, block[static_cast<size_t>(index - block_start)]);
    if (++pending == 255) {
      draw_samples(p);
      pending = 0;
    }
  }
  draw_samples(p);

  const Raster& r = p.raster;
  const int lowest = std::max({r.upper_base, r.lower_base, r.upper_next_base, r.lower_next_base});
  const int bottom = std::min(height, lowest + p.timing.samples_per_column + 2);
  uint32_t colours[256];
  pc.pixel_colours(colours);
  const int width = pc.screen_width();
  if (!write_indexed_png(request.picture, width, bottom, pc.pixel_row(0), width, colours, error)) {
    error = "cannot write " + request.picture + ": " + error;
    return false;
  }
  outcome.samples = samples;
  outcome.width = width;
  outcome.height = bottom;
  return true;
}

}  // namespace torvak
