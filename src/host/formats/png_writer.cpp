/*
 * Encodes RGB pictures through libpng's simplified API, and indexed pictures through hand-built
 * image data chunks, so that their rows can be compressed apart from the file writing. For the
 * indexed kind, compress_png_band turns rows into raw deflate data plus a checksum and touches no
 * shared state. IndexedPngWriter then takes the bands in picture order: open writes the header and
 * palette, write_band joins the bands into one zlib stream, and close ends the file. The writer's
 * running checksum and count of rows left carry over from band to band. write_indexed_png runs the
 * same path with a single band.
 */
#include "host/formats/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace torvak {

namespace {

// Encodes into `file`, flushed and left open.
bool encode(std::FILE* file, png_image& image, const void* buffer, int stride, const void* colormap,
            std::string& error) {
  // Cleared so that a value left by some earlier call is not reported as the reason for this
  // failure; if it is still zero afterwards, libpng's own message is used.
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, buffer, stride, colormap) != 0;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  if (!encoded || !written) {
    error = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// The product is taken in size_t, so a large width times height does not overflow int. A buffer of
// any other size is refused before an encoder could read past its end.
bool is_picture(int width, int height, const std::vector<uint32_t>& rgb, std::string& error) {
  if (width > 0 && height > 0 &&
      rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return true;
  }
  error = "no picture to write";
  return false;
}

}  // namespace

bool write_png(std::FILE* file, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error) {
  if (!is_picture(width, height, rgb, error)) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(rgb.size() * 3);
  for (const uint32_t pixel : rgb) {
    // Red, green, blue in byte order: 0x123456 becomes 12, 34, 56, and the top byte is dropped.
    bytes.push_back(static_cast<uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<uint8_t>(pixel));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A stride of 0 lets libpng work out the row length from the width and format, as the rows are
  // packed without gaps.
  return encode(file, image, bytes.data(), 0, nullptr, error);
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error) {
  // Checked before fopen, since "wb" empties an existing file: a refused picture leaves it
  // untouched.
  if (!is_picture(width, height, rgb, error)) return false;
  // Written through our own stream: on a failed write libpng's file writer removes its
  // target, which may be a device or a file the user keeps.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = write_png(file, width, height, rgb, error);
  errno = 0;
  // The stream is closed either way, but a close error is reported only after a good write, so the
  // first reason for a failure stays in `error`.
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  return written;
}

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       int stride, const uint32_t (&colours)[256], std::string& error) {
  if (stride < width) {
    error = "no picture to write";
    return false;
  }
  IndexedPngWriter writer;
  // The && order matters: open refuses an empty size before the pixels are read. The one band
  // holds all the rows, so it is also the last. After a failure the writer's destructor closes the
  // file.
  return writer.open(path, width, height, colours, error) &&
         writer.write_band(compress_png_band(pixels, width, stride, height, true), error) &&
         writer.close(error);
}

PngBand compress_png_band(const uint8_t* pixels, int width, int stride, int rows, bool last) {
  PngBand band;
  band.width = width;
  band.rows = rows;
  band.last = last;
  // Each row as stored: filter type 0 (none), then its values.
  const size_t row_bytes = static_cast<size_t>(width) + 1;
  // A width of 3 and 2 rows give 4 bytes a row and 8 in all. A negative row count is taken as 0
  // here, and the loop below then does nothing.
  std::vector<uint8_t> stored(row_bytes * static_cast<size_t>(std::max(rows, 0)));
  for (int y = 0; y < rows; ++y) {
    uint8_t* out = &stored[static_cast<size_t>(y) * row_bytes];
    out[0] = 0;
    std::memcpy(out + 1, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride),
                static_cast<size_t>(width));
  }
  // Both values describe the bytes before compression; write_band needs the length as well to
  // combine the checksums.
  band.stored_bytes = stored.size();
  band.adler =
      static_cast<uint32_t>(adler32_z(1, stored.data(), static_cast<z_size_t>(stored.size())));

  // Pictures of long receptions are large: the fastest compression (several times faster
  // than the default, the file a third larger). A band ends on a byte boundary so that the
  // next one can follow it, with a window of its own.
  z_stream z{};
  // Negative window bits ask for raw deflate, without zlib's header and trailer: these belong once
  // to the whole picture, and write_band adds them.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  band.deflated.resize(deflateBound(&z, static_cast<uLong>(stored.size())) + 16);
  z.next_in = stored.data();
  z.avail_in = static_cast<uInt>(stored.size());
  // Done once a call leaves room unused.
  for (;;) {
    // Found afresh on each pass, because resize may have moved the buffer; total_out counts what
    // is already in it.
    z.next_out = band.deflated.data() + z.total_out;
    z.avail_out = static_cast<uInt>(band.deflated.size() - z.total_out);
    // Z_FINISH marks the final block of the stream. Z_SYNC_FLUSH ends on a byte without that mark,
    // so a decoder goes on into the next band.
    deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (z.avail_out != 0) break;
    band.deflated.resize(band.deflated.size() * 2);
  }
  band.deflated.resize(z.total_out);
  deflateEnd(&z);
  return band;
}

IndexedPngWriter::~IndexedPngWriter() {
  release();
  if (file_ != nullptr) std::fclose(file_);
}

// Clearing the pointers makes a second call harmless, and makes later write_band and close calls
// refuse, as they test png_.
void IndexedPngWriter::release() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
  png_ = nullptr;
  info_ = nullptr;
}

// Callers clear errno first, so a nonzero value here comes from their own work. The stream stays
// open for the destructor to close.
bool IndexedPngWriter::fail(std::string& error) {
  error = errno != 0 ? std::strerror(errno) : "the picture could not be encoded";
  release();
  return false;
}

bool IndexedPngWriter::open(const std::string& path, int width, int height,
                            const uint32_t (&colours)[256], std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "no picture to write";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return open(file, width, height, colours, error);
}

bool IndexedPngWriter::open(std::FILE* file, int width, int height, const uint32_t (&colours)[256],
                            std::string& error) {
  // Taken before any check, so the writer owns and closes the stream even when this call fails.
  file_ = file;
  if (width <= 0 || height <= 0) {
    error = "no picture to write";
    return false;
  }
  errno = 0;
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
  // libpng reports errors by jumping back to the latest setjmp. Each method that calls it sets its
  // own, since a jump into a function that has returned is undefined.
  if (info_ == nullptr || setjmp(png_jmpbuf(png_)) != 0) return fail(error);
  png_init_io(png_, file_);
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] =
        png_color{static_cast<png_byte>(colours[i] >> 16), static_cast<png_byte>(colours[i] >> 8),
                  static_cast<png_byte>(colours[i])};
  }
  png_set_PLTE(png_, info_, palette, 256);
  png_write_info(png_, info_);
  width_ = width;
  rows_left_ = height;
  return true;
}

bool IndexedPngWriter::write_band(const PngBand& band, std::string& error) {
  // `last` must be set exactly when the band uses up the rows left: with 10 left, a band of 4 must
  // not have it, and the following band of 6 must.
  if (png_ == nullptr || ended_ || band.width != width_ || band.rows > rows_left_ ||
      band.last != (band.rows == rows_left_)) {
    error = "the picture's rows do not add up";
    release();
    return false;
  }
  errno = 0;
  if (setjmp(png_jmpbuf(png_)) != 0) return fail(error);
  // One image data chunk a band: the zlib header before the first, the check of all the
  // stored bytes after the last.
  static constexpr png_byte kZlibHeader[2] = {0x78, 0x01};  // deflate, 32K window, fastest
  // The chunk's length precedes its data, so the extras are counted now: 100 deflated bytes make
  // 106 for a sole band, 100 for a middle one.
  const uint32_t length =
      static_cast<uint32_t>(band.deflated.size()) + (first_ ? 2 : 0) + (band.last ? 4 : 0);
  png_write_chunk_start(png_, reinterpret_cast<png_const_bytep>("IDAT"), length);
  if (first_) png_write_chunk_data(png_, kZlibHeader, sizeof kZlibHeader);
  png_write_chunk_data(png_, band.deflated.data(), band.deflated.size());
  // Gives the checksum of the joined rows without reading them again. It depends on order, so
  // bands must arrive from top to bottom whatever order they were compressed in.
  adler_ = static_cast<uint32_t>(
      adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.stored_bytes)));
  if (band.last) {
    // The zlib format stores this checksum with its most significant byte first.
    const png_byte check[4] = {static_cast<png_byte>(adler_ >> 24),
                               static_cast<png_byte>(adler_ >> 16),
                               static_cast<png_byte>(adler_ >> 8), static_cast<png_byte>(adler_)};
    png_write_chunk_data(png_, check, sizeof check);
    ended_ = true;
  }
  png_write_chunk_end(png_);
  first_ = false;
  rows_left_ -= band.rows;
  return true;
}

bool IndexedPngWriter::close(std::string& error) {
  if (png_ == nullptr || !ended_) {
    error = "the picture's rows do not add up";
    release();
    return false;
  }
  errno = 0;
  if (setjmp(png_jmpbuf(png_)) != 0) return fail(error);
  // Written directly because png_write_end would raise an error: libpng has not counted the
  // hand-made chunks as image data.
  png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  release();
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  // After fclose the stream is gone even if it reported an error, so the destructor must not close
  // it again.
  file_ = nullptr;
  if (!written || !closed) {
    error = errno != 0 ? std::strerror(errno) : "the picture could not be written";
    return false;
  }
  return true;
}

}  // namespace torvak
