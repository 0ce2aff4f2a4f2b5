// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video.h"

#include <algorithm>

namespace torvak {

namespace {

struct ModeSize {
  uint16_t mode;
  int width;
  int height;
};
constexpr ModeSize kGraphicsModes[] = {
    {0x12, 640, 480}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}};

}  // namespace

Video::Video(const char* font_path, int graphics_height)
    : graphics_height_(graphics_height), gfx_(graphics_height) {
  font_.load(font_path);
  text_.clear(0x07);
}

void Video::set_mode(uint16_t mode) {
  if (mode == kTextMode) {
    mode_ = mode;
    text_.clear(0x07);
    dac_.load_ega_palette();
    // The BIOS sets the cursor to its two bottom lines.
    cursor_shape_ = 0x0607;
  } else {
    const ModeSize* size = std::find_if(std::begin(kGraphicsModes), std::end(kGraphicsModes),
                                        [mode](const ModeSize& m) { return m.mode == mode; });
    if (size == std::end(kGraphicsModes)) return;
    mode_ = mode;
    gfx_.reset(size->width, graphics_height_ > 0 ? graphics_height_ : size->height);
    if (mode == 0x12) {
      dac_.load_ega_palette();
    } else {
      dac_.load_vga_palette();
    }
  }
  row_ = 0;
  col_ = 0;
}

void Video::write_pixel(uint8_t colour, int x, int y) {
  if (!graphics() || x < 0 || y < 0 || x >= gfx_.width() || y >= gfx_.height()) {
    ++ignored_pixel_writes_;
    return;
  }
  if (mode_ == 0x12) {
    // Four planes; bit 7 of the colour asks the BIOS to XOR it in.
    const uint8_t value = colour & 0x0F;
    gfx_.set_pixel(x, y,
                   (colour & 0x80) != 0 ? static_cast<uint8_t>(gfx_.pixel(x, y) ^ value) : value);
  } else {
    gfx_.set_pixel(x, y, colour);
  }
}

uint8_t Video::pixel(int x, int y) const {
  if (!graphics() || x < 0 || y < 0 || x >= gfx_.width() || y >= gfx_.height()) return 0;
  return gfx_.pixel(x, y);
}

void Video::set_cursor(int row, int col) {
  row_ = row;
  col_ = col;
}

void Video::put_at_cursor(uint8_t c, bool keep_attr, uint8_t attr) {
  if (!on_screen(row_, col_)) return;
  if (graphics()) {
    gfx_.draw_char(row_, col_, c, font_);
  } else {
    const uint8_t a = keep_attr ? text_.cell(row_, col_).attr : attr;
    text_.set(row_, col_, TextCell{c, a});
  }
}

void Video::line_feed(int last_row, uint8_t attr) {
  if (row_ < last_row) {
    ++row_;
    return;
  }
  row_ = last_row;
  if (graphics()) {
    gfx_.scroll_up();
  } else {
    text_.scroll_up(0, last_row, attr);
  }
}

void Video::teletype(uint8_t c) {
  const int last = rows() - 1;
  switch (c) {
    case 7:  // bell: the BIOS beeps; the station never prints one
      return;
    case 8:
      if (col_ > 0) --col_;
      return;
    case 10: {
      // A new row scrolled in takes the attribute under the cursor.
      const uint8_t attr =
          graphics() || !on_screen(row_, col_) ? 0x07 : text_.cell(row_, col_).attr;
      line_feed(last, attr);
      return;
    }
    case 13:
      col_ = 0;
      return;
    default:
      break;
  }
  put_at_cursor(c, true, 0);
  if (++col_ >= cols()) {
    col_ = 0;
    const uint8_t attr = graphics() || !on_screen(row_, 0) ? 0x07 : text_.cell(row_, 0).attr;
    line_feed(last, attr);
  }
}

void Video::library_put(uint8_t c) {
  const int last = std::min(library_rows_, rows()) - 1;
  switch (c) {
    case 7:
      return;
    case 8:
      if (col_ > 0) --col_;
      return;
    case 10:
      line_feed(last, attr_);
      return;
    case 13:
      col_ = 0;
      return;
    default:
      break;
  }
  put_at_cursor(c, false, attr_);
  if (++col_ >= cols()) {
    col_ = 0;
    line_feed(last, attr_);
  }
}

void Video::set_library_rows(int rows) { library_rows_ = std::clamp(rows, 1, TextScreen::kRows); }

void Video::set_library_position(int row, int col) {
  // As the library's gotoxy: a position outside the window is ignored.
  if (row < 1 || row > std::min(library_rows_, rows()) || col < 1 || col > cols()) return;
  row_ = row - 1;
  col_ = col - 1;
}

void Video::set_text_colour(int colour) {
  // Bits 0-3 the colour, bit 7 blink.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void Video::set_background_colour(int colour) {
  // Text mode has the background colours 0 to 7 only.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4));
}

void Video::clear_screen() {
  if (graphics()) {
    gfx_.reset(gfx_.width(), gfx_.height());
  } else {
    for (int r = 0; r < std::min(library_rows_, rows()); ++r) {
      for (int c = 0; c < cols(); ++c) text_.set(r, c, TextCell{' ', attr_});
    }
  }
  row_ = 0;
  col_ = 0;
}

bool Video::cursor_visible() const {
  // Bit 5 of the start line turns the hardware cursor off.
  return !graphics() && cursor_on_ && (cursor_shape_ & 0x2000) == 0 && on_screen(row_, col_);
}

uint8_t Video::char_at(int row, int col) const {
  if (!on_screen(row, col)) return ' ';
  return graphics() ? gfx_.char_at(row, col) : text_.cell(row, col).ch;
}

TextCell Video::text_cell(int row, int col) const {
  if (graphics() || !on_screen(row, col)) return TextCell{};
  return text_.cell(row, col);
}

void Video::snapshot(std::vector<uint32_t>& out) const {
  if (!graphics()) {
    snapshot_text(out);
    return;
  }
  const int w = gfx_.width();
  const int h = gfx_.height();
  out.resize(static_cast<size_t>(w * h));
  uint32_t colours[256];
  pixel_colours(colours);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y * w + x)] = colours[gfx_.pixel(x, y)];
  }
}

void Video::pixel_colours(uint32_t (&colours)[256]) const {
  for (int i = 0; i < 256; ++i) colours[i] = mode_ == 0x12 ? dac_.rgb16(i & 0x0F) : dac_.rgb(i);
}

void Video::snapshot_text(std::vector<uint32_t>& out) const {
  const int w = width();
  out.resize(static_cast<size_t>(w * height()));
  // The cursor shape is given in 8-line units; a 16-line cell doubles it.
  int cursor_top = (cursor_shape_ >> 8) & 0x1F;
  int cursor_bottom = cursor_shape_ & 0x1F;
  if (cursor_bottom < 8) {
    cursor_top = cursor_top * 2 + 1;
    cursor_bottom = cursor_bottom * 2;
  }
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kCols; ++col) {
      const TextCell cell = text_.cell(row, col);
      const uint32_t fg = text_colour_rgb(cell.attr & 0x0F);
      const uint32_t bg = text_colour_rgb((cell.attr >> 4) & 0x07);
      const uint8_t* glyph = font_.glyph(cell.ch);
      const bool cursor_here = cursor_visible() && row == row_ && col == col_;
      for (int r = 0; r < BiosFont::kHeight; ++r) {
        const bool cursor_line = cursor_here && r >= cursor_top && r <= cursor_bottom;
        uint32_t* line = &out[static_cast<size_t>((row * BiosFont::kHeight + r) * w + col * 8)];
        for (int b = 0; b < 8; ++b) {
          line[b] = cursor_line || (glyph[r] & (0x80 >> b)) != 0 ? fg : bg;
        }
      }
    }
  }
}

}  // namespace torvak
