#include "tools/capture_render.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "display/hell_raster.h"
#include "display/station_screen.h"
#include "engine/tick_timer.h"
#include "host/formats/png_writer.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/settings.h"
#include "tools/ordered_work.h"
#include "tools/render_parts.h"
#include "tools/render_screen.h"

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

// The picture a reception needs, from the settings' geometry, on a machine that draws
// nothing: at most this tall.
struct Geometry {
  int height = 0;
  RasterRows rows;
};

Geometry measure_picture(const fs::path& settings_dir, uint64_t samples) {
  SimHost host;
  PcConfig config;
  config.workdir = settings_dir;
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
  PngBand band;
  int end_row = 0;  // below its rows (the reception's last part's: the picture's end)
  int width = 0;
  uint32_t colours[256] = {};
};

// `ends_reception`: the part draws the last samples; `ends_picture`: its rows end a file.
DrawnPart draw_part(const RenderPart& part, bool ends_reception, bool ends_picture,
                    const RetimedSamples& samples, const fs::path& settings_dir, RasterRows rows) {
  RenderScreen screen(settings_dir, part.height);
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
  drawn.band =
      compress_png_band(screen.pc().pixel_row(part.first_row - part.row_offset), drawn.width,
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
                   const fs::path& settings_dir, RasterRows rows, int threads,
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
    return draw_part(*parts[index], index == last, ends_picture[index], samples, settings_dir,
                     rows);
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
      if (!file.write_band(index == last ? end.band : work.take(index).band, error)) {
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
  RetimedSamples samples(inputs, request.slant_ppm);
  const Geometry picture = measure_picture(place.dir(), samples.size());
  const int page_rows = std::min(request.page_rows, kRenderMaxHeight);
  const bool paged = picture.height > page_rows;
  const int threads = request.threads > 0
                          ? request.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Several parts a thread, so that the first ones are ready early for the file.
  const int parts_most = threads > 1 ? 4 * threads : 1;
  const RasterLines lines =
      parts_most > 1 || paged ? follow_raster_lines(place.dir(), picture.rows) : RasterLines{};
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
    if (!draw_pictures(pages, samples, place.dir(), picture.rows, threads, request.picture, outcome,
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
