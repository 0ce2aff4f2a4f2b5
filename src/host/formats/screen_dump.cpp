// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/formats/screen_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/formats/key_names.h"
#include "host/formats/png_writer.h"
#include "platform/safe_file.h"

namespace torvak {

// A cell may take several bytes in UTF-8, so a line's byte length can exceed the column count.
std::string screen_text(const Pc& pc) {
  std::string text;
  for (int row = 0; row < pc.char_rows(); ++row) {
    for (int col = 0; col < pc.char_cols(); ++col) text += cp437_to_utf8(pc.char_at(row, col));
    text += '\n';
  }
  return text;
}

// The text is complete before the file is opened, and commit is reached only once fwrite has taken
// every byte.
bool write_screen_text(const Pc& pc, const std::string& path, std::string& error) {
  const std::string text = screen_text(pc);
  ReplacingFile file;
  if (!file.open(path, error)) return false;
  if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
    error = std::strerror(errno);
    return false;
  }
  return file.commit(error);
}

bool write_screenshot(const Pc& pc, const std::string& path, std::string& error) {
  std::vector<uint32_t> rgb;
  pc.snapshot_rgb(rgb);
  // write_png refuses the snapshot unless it holds exactly width times height pixels.
  return write_png(path, pc.screen_width(), pc.screen_height(), rgb, error);
}

}  // namespace torvak
