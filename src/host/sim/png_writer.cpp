#include "host/sim/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace torvak {

namespace {

// Encodes through our own stream: on a failed write libpng's file writer removes its
// target, which may be a device or a file the user keeps.
bool encode(const std::string& path, png_image& image, const void* buffer, int stride,
            const void* colormap, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, buffer, stride, colormap) != 0;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !written || !closed) {
    error = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    error = "no picture to write";
    return false;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(rgb.size() * 3);
  for (const uint32_t pixel : rgb) {
    bytes.push_back(static_cast<uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<uint8_t>(pixel));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return encode(path, image, bytes.data(), 0, nullptr, error);
}

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       int stride, const uint32_t (&colours)[256], std::string& error) {
  if (width <= 0 || height <= 0 || stride < width) {
    error = "no picture to write";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool encoded = false;
  errno = 0;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Pictures of long receptions are large: the fastest compression, no row filters
    // (several times faster, the file a third larger).
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
      palette[i] = png_color{static_cast<png_byte>(colours[i] >> 16),
                             static_cast<png_byte>(colours[i] >> 8),
                             static_cast<png_byte>(colours[i])};
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
    }
    png_write_end(png, nullptr);
    encoded = true;
  }
  png_destroy_write_struct(&png, &info);
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !written || !closed) {
    error = errno != 0 ? std::strerror(errno) : "the picture could not be encoded";
    return false;
  }
  return true;
}

}  // namespace torvak
