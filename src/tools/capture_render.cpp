// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/capture_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"
#include "host/formats/png_writer.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "platform/safe_file.h"
#include "program/program.h"
#include "shell/settings.h"
#include "tools/ordered_work.h"
#include "tools/render_parts.h"
#include "tools/render_screen.h"

namespace torvak {

namespace {

// The settings of a file of another name shown to the program as its Torvak.ini (it reads
// no other name), read once; the program's own file is neither read nor written.
class SettingsFileView final : public FileView {
 public:
  explicit SettingsFileView(std::string bytes) : bytes_(std::move(bytes)) {}
  const char* name() const override { return kSettingsFileName; }
  // From each part's thread: the bytes are never changed.
  std::optional<std::string> shown(const std::optional<std::string>&) override { return bytes_; }
  bool reads_disk() const override { return false; }
  std::optional<std::string> stored(const std::string&) override { return std::nullopt; }

 private:
  const std::string bytes_;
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

// The page a reception needs: from the settings' geometry, on a machine that draws nothing.
struct Page {
  int height = 0;
  RasterRows rows;
};

bool measure_page(const RenderSettings& settings, uint64_t samples, Page& page,
                  std::string& error) {
  SimHost host;
  PcConfig config;
  config.workdir = settings.dir;
  config.file_view = settings.view;
  config.lpt_base = 0;
  Pc pc(host, config);
  Program probe(pc);
  load_settings(probe);
  derive_tick_timing(probe);
  init_raster_geometry(probe);
  set_station_layout(probe);
  const uint64_t per_line = static_cast<uint64_t>(columns_per_line(probe)) *
                            static_cast<uint64_t>(probe.timing.samples_per_column);
  const uint64_t lines = (samples + per_line - 1) / per_line + 1;
  const uint64_t needed = lines * probe.raster.line_pitch +
                          2 * static_cast<uint64_t>(probe.timing.samples_per_column) + 2;
  if (needed > kRenderMaxHeight) {
    const uint64_t most = (kRenderMaxHeight / probe.raster.line_pitch - 2) * per_line;
    error = "the reception needs a picture " + std::to_string(needed) + " rows tall, at most " +
            std::to_string(kRenderMaxHeight) + ": render parts of at most " + std::to_string(most) +
            " samples with --from and --count";
    return false;
  }
  page.height = static_cast<int>(needed);
  page.rows = RasterRows{probe.raster.line_pitch, probe.timing.samples_per_column};
  return true;
}

// A part of the picture, ready for the file.
struct DrawnPart {
  PngRows png;
  int end_row = 0;  // below its rows (the last part's: the picture's height)
  int width = 0;
  uint32_t colours[256] = {};
};

DrawnPart draw_part(const std::vector<RenderPart>& parts, size_t index,
                    const RetimedSamples& samples, const RenderSettings& settings,
                    const Page& page) {
  const RenderPart& part = parts[index];
  RenderScreen screen(settings, part.height);
  screen.draw(samples, part.feed_begin, part.feed_end);
  DrawnPart drawn;
  drawn.end_row = part.end_row;
  const bool last = index + 1 == parts.size();
  if (last) {
    // The picture ends below the raster's lowest line.
    const Raster& r = screen.program().raster;
    const int lowest = std::max({r.upper_base, r.lower_base, r.upper_next_base, r.lower_next_base});
    drawn.end_row =
        std::min(page.height, part.row_offset + lowest + page.rows.samples_per_column + 2);
  }
  screen.pc().pixel_colours(drawn.colours);
  drawn.width = screen.pc().screen_width();
  drawn.png = compress_png_rows(screen.pc().pixel_row(part.first_row - part.row_offset),
                                drawn.width, drawn.width, drawn.end_row - part.first_row, last);
  return drawn;
}

// Draws the parts and compresses their rows on up to `threads` threads, the last part
// first (its raster ends the picture), and writes the picture as they are done.
bool draw_picture(const std::vector<RenderPart>& parts, const RetimedSamples& samples,
                  const RenderSettings& settings, const Page& page, int threads,
                  const std::string& path, RenderOutcome& outcome, std::string& error) {
  std::vector<size_t> order{parts.size() - 1};
  for (size_t i = 0; i + 1 < parts.size(); ++i) order.push_back(i);
  OrderedWork<DrawnPart> work(order, threads, [&](size_t index) {
    return draw_part(parts, index, samples, settings, page);
  });
  const DrawnPart end = work.take(parts.size() - 1);
  IndexedPngWriter picture;
  bool written = picture.open(path, end.width, end.end_row, end.colours, error);
  for (size_t j = 0; written && j + 1 < parts.size(); ++j) {
    written = picture.write_rows(work.take(j).png, error);
  }
  if (!written || !picture.write_rows(end.png, error) || !picture.close(error)) return false;
  outcome.width = end.width;
  outcome.height = end.end_row;
  return true;
}

}  // namespace

bool render_capture(const RenderRequest& request, RenderOutcome& outcome, std::string& error) {
  const OpenedFile opened = open_regular(request.capture, O_RDONLY);
  std::FILE* capture = opened.fd >= 0 ? ::fdopen(opened.fd, "rb") : nullptr;
  if (capture == nullptr) {
    if (opened.fd >= 0) ::close(opened.fd);
    error = "cannot read the capture " + request.capture + ": " + opened.reason();
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(capture, &std::fclose);
  struct stat info {};
  if (::fstat(::fileno(capture), &info) != 0) {
    error = "cannot read the capture " + request.capture + ": " + std::strerror(errno);
    return false;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  const uint64_t from = std::min<uint64_t>(request.from, size);
  const uint64_t available = size - from;
  const uint64_t inputs = request.count ? std::min(*request.count, available) : available;
  if (from > 0 && std::fseek(capture, static_cast<long>(from), SEEK_SET) != 0) {
    error = "cannot read the capture " + request.capture + ": " + std::strerror(errno);
    return false;
  }

  RenderSettings settings;
  std::optional<SettingsFileView> view;
  if (!request.settings.empty()) {
    std::string why;
    std::optional<std::string> bytes = read_regular(request.settings, kMaxTextFileBytes, why);
    if (!bytes) {
      error = "cannot read the settings " + request.settings + ": " + why;
      return false;
    }
    settings.view = &view.emplace(std::move(*bytes));
  }
  RetimedSamples samples(inputs, request.slant_ppm);
  Page page;
  if (!measure_page(settings, samples.size(), page, error)) return false;
  if (!samples.read(capture)) {
    error = "cannot read the capture " + request.capture;
    return false;
  }

  const int threads = request.threads > 0
                          ? request.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Several parts a thread, so that the first ones are ready early for the file.
  const int parts_most = threads > 1 ? 4 * threads : 1;
  const RasterLines lines =
      parts_most > 1 ? follow_raster_lines(settings, page.rows) : RasterLines{};
  const std::vector<RenderPart> parts =
      plan_render_parts(lines, page.rows, samples.size(), page.height, parts_most);
  try {
    if (!draw_picture(parts, samples, settings, page, threads, request.picture, outcome, error)) {
      error = "cannot write " + request.picture + ": " + error;
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory to render " + request.capture;
    return false;
  }
  outcome.samples = samples.size();
  outcome.parts = static_cast<int>(parts.size());
  return true;
}

}  // namespace torvak
