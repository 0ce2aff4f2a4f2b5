#include "host/sim/png_writer.h"

#include <png.h>

#include <cerrno>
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
  errno = 0;
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
    // libpng reports "failed to open" for the file itself; errno says why.
    error = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace torvak
