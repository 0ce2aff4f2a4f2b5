// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/capture_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

namespace fs = std::filesystem;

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

// The picture a reception needs, from the settings' geometry, on a machine that draws
// nothing: at most this tall.
struct Geometry {
  int height = 0;
  RasterRows rows;
};

Geometry measure_picture(const RenderSettings& settings, uint64_t samples) {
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
  return Geometry{static_cast<int>(std::min<uint64_t>(needed, INT_MAX)),
                  RasterRows{probe.raster.line_pitch, probe.timing.samples_per_column}};
}

// A part of a picture, ready for the file.
struct DrawnPart {
  PngRows png;
  int end_row = 0;  // below its rows (the reception's last part's: the picture's end)
  int width = 0;
  uint32_t colours[256] = {};
};

// `ends_reception`: the part draws the last samples; `ends_picture`: its rows end a file.
DrawnPart draw_part(const RenderPart& part, bool ends_reception, bool ends_picture,
                    const RetimedSamples& samples, const RenderSettings& settings,
                    RasterRows rows) {
  RenderScreen screen(settings, part.height);
  screen.draw(samples, part.feed_begin, part.feed_end);
  DrawnPart drawn;
  drawn.end_row = part.end_row;
  if (ends_reception) {
    // The picture ends below the raster's lowest line.
    const Raster& r = screen.program().raster;
    const int lowest = std::max({r.upper_base, r.lower_base, r.upper_next_base, r.lower_next_base});
    drawn.end_row = std::min(part.end_row, part.row_offset + lowest + rows.samples_per_column + 2);
  }
  screen.pc().pixel_colours(drawn.colours);
  drawn.width = screen.pc().screen_width();
  drawn.png =
      compress_png_rows(screen.pc().pixel_row(part.first_row - part.row_offset), drawn.width,
                        drawn.width, drawn.end_row - part.first_row, ends_picture);
  return drawn;
}

// "OUT.png" as page `number`: "OUT-1.png", "OUT-2.png", ...
std::string page_path(const std::string& picture, size_t number) {
  const fs::path path(picture);
  return (path.parent_path() /
          (path.stem().string() + "-" + std::to_string(number) + path.extension().string()))
      .string();
}

// Draws the pages' parts and compresses their rows on up to `threads` threads, the
// reception's last part first (its raster ends the last picture), and writes the pictures
// as the parts are done: `request.picture` for one page, numbered after it for more.
bool draw_pictures(const std::vector<std::vector<RenderPart>>& pages, const RetimedSamples& samples,
                   const RenderSettings& settings, RasterRows rows, int threads,
                   const std::string& picture, RenderOutcome& outcome, std::string& error) {
  std::vector<const RenderPart*> parts;
  std::vector<bool> ends_picture;
  for (const std::vector<RenderPart>& page : pages) {
    for (const RenderPart& part : page) {
      parts.push_back(&part);
      ends_picture.push_back(&part == &page.back());
    }
  }
  const size_t last = parts.size() - 1;
  std::vector<size_t> order{last};
  for (size_t i = 0; i < last; ++i) order.push_back(i);
  OrderedWork<DrawnPart> work(order, threads, [&](size_t index) {
    return draw_part(*parts[index], index == last, ends_picture[index], samples, settings, rows);
  });
  const DrawnPart end = work.take(last);
  size_t index = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string path = pages.size() == 1 ? picture : page_path(picture, p + 1);
    const bool final_page = p + 1 == pages.size();
    const int first_row = pages[p].front().first_row;
    const int end_row = final_page ? end.end_row : pages[p].back().end_row;
    IndexedPngWriter file;
    if (!file.open(path, end.width, end_row - first_row, end.colours, error)) {
      error = "cannot write " + path + ": " + error;
      return false;
    }
    for (const size_t page_end = index + pages[p].size(); index < page_end; ++index) {
      if (!file.write_rows(index == last ? end.png : work.take(index).png, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
      }
    }
    if (!file.close(error)) {
      error = "cannot write " + path + ": " + error;
      return false;
    }
    outcome.pictures.push_back({path, end_row - first_row});
  }
  outcome.width = end.width;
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
  const Geometry picture = measure_picture(settings, samples.size());
  const int page_rows = std::min(request.page_rows, kRenderMaxHeight);
  const bool paged = picture.height > page_rows;
  const int threads = request.threads > 0
                          ? request.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Several parts a thread, so that the first ones are ready early for the file.
  const int parts_most = threads > 1 ? 4 * threads : 1;
  const RasterLines lines =
      parts_most > 1 || paged ? follow_raster_lines(settings, picture.rows) : RasterLines{};
  if (paged && lines.period == 0) {
    error = "the raster's lines do not repeat, so the reception cannot be drawn on pages of " +
            std::to_string(page_rows) + " rows";
    return false;
  }
  if (!samples.read(capture)) {
    error = "cannot read the capture " + request.capture;
    return false;
  }
  const std::vector<std::vector<RenderPart>> pages =
      paged ? plan_render_pages(lines, picture.rows, samples.size(), page_rows, parts_most)
            : std::vector<std::vector<RenderPart>>{plan_render_parts(
                  lines, picture.rows, samples.size(), picture.height, parts_most)};
  try {
    if (!draw_pictures(pages, samples, settings, picture.rows, threads, request.picture, outcome,
                       error)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory to render " + request.capture;
    return false;
  }
  outcome.samples = samples.size();
  for (const std::vector<RenderPart>& page : pages) outcome.parts += static_cast<int>(page.size());
  return true;
}

}  // namespace torvak
