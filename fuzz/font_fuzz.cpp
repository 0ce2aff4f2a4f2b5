// SPDX-License-Identifier: GPL-3.0-or-later
// A console font file as any bytes (plain or gzip-compressed), read the way the video
// BIOS reads its font at switch-on.
#include <cstdint>

#include "fuzz_session.h"
#include "platform/bios_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak;
  static const test::TempDir dir;
  dir.write("font.psf", fuzz::bytes_of(data, size));
  BiosFont font;
  font.load((dir.path() / "font.psf").c_str());
  // Every glyph can be read, loaded or blank.
  unsigned sum = 0;
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < BiosFont::kHeight; ++row)
      sum += font.glyph(static_cast<uint8_t>(code))[row];
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
