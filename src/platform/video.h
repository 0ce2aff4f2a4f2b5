// SPDX-License-Identifier: GPL-3.0-or-later
// The video BIOS and the text-mode library over the text and graphics screens:
// mode sets, pixels, the BIOS cursor and teletype output, the library's colours,
// cursor and window, and a snapshot of the screen as RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bios_font.h"
#include "platform/vga_dac.h"
#include "platform/video_graphics.h"
#include "platform/video_text.h"

namespace torvak {

class Video {
 public:
  static constexpr uint16_t kTextMode = 0x03;

  // `graphics_height` > 0: every graphics mode has that many pixel rows instead of its own
  // (a tall page on which a whole reception is drawn without returning to the top).
  explicit Video(const char* font_path, int graphics_height = 0);

  // BIOS mode 03h or 12h, VESA 101h, 103h or 105h; other numbers leave the mode as it was.
  void set_mode(uint16_t mode);
  uint16_t mode() const { return mode_; }
  bool graphics() const { return mode_ != kTextMode; }
  VgaDac& dac() { return dac_; }
  const VgaDac& dac() const { return dac_; }

  // Outside the mode's size, or in text mode, a write is ignored and counted.
  void write_pixel(uint8_t colour, int x, int y);
  uint64_t ignored_pixel_writes() const { return ignored_pixel_writes_; }
  uint8_t pixel(int x, int y) const;
  // Graphics modes: row y's pixel values, width() of them.
  const uint8_t* pixel_row(int y) const { return gfx_.row(y); }
  void set_cursor(int row, int col);
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }

  // BIOS teletype: control codes 7, 8, 10, 13 act, every other code is drawn.
  void teletype(uint8_t c);
  // The text library's output: at the cursor in the library's attribute, inside its window.
  void library_put(uint8_t c);
  void set_library_rows(int rows);
  void set_library_position(int row, int col);  // 1-based
  void set_text_colour(int colour);
  void set_background_colour(int colour);
  void clear_screen();
  void show_cursor(bool on) { cursor_on_ = on; }
  void set_cursor_shape(uint16_t shape) { cursor_shape_ = shape; }
  bool cursor_visible() const;

  int cols() const { return graphics() ? gfx_.cols() : TextScreen::kCols; }
  int rows() const { return graphics() ? gfx_.rows() : TextScreen::kRows; }
  int width() const { return graphics() ? gfx_.width() : TextScreen::kCols * 8; }
  int height() const { return graphics() ? gfx_.height() : TextScreen::kRows * BiosFont::kHeight; }
  uint8_t char_at(int row, int col) const;
  TextCell text_cell(int row, int col) const;
  void snapshot(std::vector<uint32_t>& out) const;
  // What each pixel value shows in the current graphics mode, as 0xRRGGBB.
  void pixel_colours(uint32_t (&colours)[256]) const;

 private:
  bool on_screen(int row, int col) const {
    return row >= 0 && row < rows() && col >= 0 && col < cols();
  }
  void put_at_cursor(uint8_t c, bool keep_attr, uint8_t attr);
  void line_feed(int last_row, uint8_t attr);
  void snapshot_text(std::vector<uint32_t>& out) const;

  uint16_t mode_ = kTextMode;
  uint64_t ignored_pixel_writes_ = 0;
  BiosFont font_;
  VgaDac dac_;
  TextScreen text_;
  int graphics_height_;
  GraphicsScreen gfx_;
  int row_ = 0;
  int col_ = 0;
  // Text library (conio) state.
  uint8_t attr_ = 0x07;
  int library_rows_ = TextScreen::kRows;
  bool cursor_on_ = true;
  uint16_t cursor_shape_ = 0x0607;
};

}  // namespace torvak
