// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/reader_font.h"

#include <algorithm>

namespace torvak::reader {

// Turns learnt glyphs into templates whose columns are indices into one shared list of distinct
// patterns. The constructor looks up each column with its neighbours' adjoining rows, and
// pattern_of adds those not met before. The fonts are built together on first use and then
// searched by name.
ReaderFont::ReaderFont(const LearntFont& learnt) : name_(learnt.name), gap_(learnt.gap) {
  constexpr uint16_t kTopRow = 1u << (kColumnRows - 1);
  for (const LearntGlyph& glyph : learnt.glyphs) {
    GlyphTemplate out{glyph.code, glyph.lead, glyph.trail, glyph.width, {}};
    for (int j = 0; j < glyph.width; ++j) {
      const auto column = [&glyph](int at) -> uint16_t {
        // Columns beyond the glyph's edges read as blank.
        return at >= 0 && at < glyph.width ? glyph.columns[at] : 0;
      };
      out.pattern[static_cast<size_t>(j)] =
          pattern_of({column(j), (column(j - 1) & kTopRow) != 0, (column(j + 1) & 1u) != 0});
    }
    glyphs_.push_back(out);
  }
}

uint16_t ReaderFont::pattern_of(const ColumnPattern& pattern) {
  const auto found = std::find(patterns_.begin(), patterns_.end(), pattern);
  if (found != patterns_.end()) return static_cast<uint16_t>(found - patterns_.begin());
  // Appending keeps the indices already stored in glyphs_ valid.
  patterns_.push_back(pattern);
  return static_cast<uint16_t>(patterns_.size() - 1);
}

const std::vector<ReaderFont>& reader_fonts() {
  // Initialised once even if several threads call first, and never changed, so pointers from
  // find_reader_font stay good.
  static const std::vector<ReaderFont> fonts = [] {
    std::vector<ReaderFont> built;
    for (const LearntFont& learnt : kLearntFonts) built.emplace_back(learnt);
    return built;
  }();
  return fonts;
}

const ReaderFont* find_reader_font(std::string_view name) {
  for (const ReaderFont& font : reader_fonts()) {
    if (font.name() == name) return &font;
  }
  return nullptr;
}

}  // namespace torvak::reader
