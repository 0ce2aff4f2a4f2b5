#include "host/sim/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace torvak {

namespace {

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
    bytes.push_back(static_cast<uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<uint8_t>(pixel));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, bytes.data(), 0, nullptr) != 0;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  if (!encoded || !written) {
    error = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string& error) {
  if (!is_picture(width, height, rgb, error)) return false;
  // Written through our own stream: on a failed write libpng's file writer removes
  // its target, which may be a device or a file the user keeps.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = write_png(file, width, height, rgb, error);
  errno = 0;
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  return written;
}

}  // namespace torvak
