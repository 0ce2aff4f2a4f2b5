#include "host/sim/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace torvak {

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
  // Written through our own stream: on a failed write libpng's file writer removes
  // its target, which may be a device or a file the user keeps.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, bytes.data(), 0, nullptr) != 0;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !written || !closed) {
    error = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace torvak
