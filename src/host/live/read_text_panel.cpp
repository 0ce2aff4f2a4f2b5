#include "host/live/read_text_panel.h"

#include <algorithm>

namespace torvak {

namespace {

constexpr uint32_t kStrip = 0x101828;
constexpr uint32_t kInk = 0xE8E8A0;
constexpr uint8_t kSquare = 0xFE;  // code page 437's small square
constexpr int kGlyphWidth = 8;

}  // namespace

std::string ReadTextPanel::shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Anything else (the reader's U+FFFD for an unknown glyph) as the square.
    out += static_cast<char>(kSquare);
    i += c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return out;
}

bool ReadTextPanel::update() {
  std::string text = shown(reader_.tuned_text());
  if (text == text_) return false;
  text_ = std::move(text);
  return true;
}

void ReadTextPanel::draw(std::span<uint32_t> pixels, int pitch, int width, int height,
                         int natural_width) const {
  const int scale = std::max(1, width / std::max(1, natural_width));
  const int strip = (BiosFont::kHeight + 4) * scale;
  if (width <= 0 || height < strip) return;
  const int top = height - strip;
  for (int y = top; y < height; ++y) {
    std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * pitch, width, kStrip);
  }
  // The newest characters that fit, from the left.
  const auto fit = static_cast<size_t>(std::max(0, (width - 4 * scale) / (kGlyphWidth * scale)));
  const size_t first = text_.size() > fit ? text_.size() - fit : 0;
  for (size_t i = first; i < text_.size(); ++i) {
    const uint8_t* glyph = font_.glyph(static_cast<uint8_t>(text_[i]));
    const int x0 = 2 * scale + static_cast<int>(i - first) * kGlyphWidth * scale;
    for (int row = 0; row < BiosFont::kHeight; ++row) {
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if ((glyph[row] & (0x80 >> bit)) == 0) continue;
        for (int dy = 0; dy < scale; ++dy) {
          const int y = top + 2 * scale + row * scale + dy;
          uint32_t* line = &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
          std::fill_n(line + x0 + bit * scale, scale, kInk);
        }
      }
    }
  }
}

}  // namespace torvak
