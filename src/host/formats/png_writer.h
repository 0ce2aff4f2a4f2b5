// PNG files of the screen (headless screenshots, the live window's picture key) and of
// rendered captures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct png_struct_def;
struct png_info_def;

namespace torvak {

// Writes `width` x `height` pixels of 0xRRGGBB, row by row, as an 8-bit RGB PNG. On
// failure returns false and says why in `error`.
bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error);
// The same into an open stream, flushed but left open (the caller closes it).
bool write_png(std::FILE* file, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error);
// Writes `width` x `height` pixel values (rows `stride` bytes apart) as an 8-bit PNG with
// the palette `colours` (0xRRGGBB for each value).
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       int stride, const uint32_t (&colours)[256], std::string& error);

// Rows of pixel values compressed for an indexed PNG, apart from the rest of the
// picture: the bands of one picture can be compressed on several threads at once.
struct PngBand {
  std::vector<uint8_t> deflated;  // raw deflate, ending on a byte (the final block if last)
  uint32_t adler = 1;             // of the rows as stored, a filter byte before each
  uint64_t stored_bytes = 0;
  int width = 0;
  int rows = 0;
  bool last = false;
};
// `rows` rows of `width` values, `stride` bytes apart; `last` for the picture's last band.
PngBand compress_png_band(const uint8_t* pixels, int width, int stride, int rows, bool last);

// An indexed PNG written band after band. Each call returns false with the reason in
// `error` once anything has failed; a file left unfinished is closed as it stands.
class IndexedPngWriter {
 public:
  IndexedPngWriter() = default;
  ~IndexedPngWriter();
  IndexedPngWriter(const IndexedPngWriter&) = delete;
  IndexedPngWriter& operator=(const IndexedPngWriter&) = delete;

  bool open(const std::string& path, int width, int height, const uint32_t (&colours)[256],
            std::string& error);
  // The same into `file`, which the writer then owns (and closes).
  bool open(std::FILE* file, int width, int height, const uint32_t (&colours)[256],
            std::string& error);
  // The next band: the bands' rows add up to the height, the last one last.
  bool write_band(const PngBand& band, std::string& error);
  // After the last band: ends the file and closes it.
  bool close(std::string& error);

 private:
  bool fail(std::string& error);
  void release();

  std::FILE* file_ = nullptr;
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  int width_ = 0;
  int rows_left_ = 0;
  bool first_ = true;
  bool ended_ = false;
  uint32_t adler_ = 1;
};

}  // namespace torvak
