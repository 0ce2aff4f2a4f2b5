// SPDX-License-Identifier: GPL-3.0-or-later
// A learnt font as the glyph decoder matches it: each glyph's columns with, for every
// keyed half-dot, how many of its neighbours in time (the half-dots sent just before
// and after) are keyed too, since a half-dot on its own passes the matched filter with
// less of its energy than one inside a run. Columns that look alike under that view
// share one pattern, scored once a column.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/reader/learnt_fonts.h"

namespace torvak::reader {

// A column as matched: the keyed rows and whether the half-dots just outside it (row 13
// of the column before, row 0 of the column after) are keyed.
struct ColumnPattern {
  uint16_t rows = 0;
  bool keyed_before = false;
  bool keyed_after = false;
  bool operator==(const ColumnPattern&) const = default;
};

struct GlyphTemplate {
  char code;
  int lead;
  int trail;
  int width;
  std::array<uint16_t, kWidestGlyph> pattern;  // index into ReaderFont::patterns()
};

class ReaderFont {
 public:
  explicit ReaderFont(const LearntFont& learnt);

  std::string_view name() const { return name_; }
  int gap() const { return gap_; }
  const std::vector<GlyphTemplate>& glyphs() const { return glyphs_; }
  const std::vector<ColumnPattern>& patterns() const { return patterns_; }

 private:
  uint16_t pattern_of(const ColumnPattern& pattern);

  std::string_view name_;
  int gap_;
  std::vector<GlyphTemplate> glyphs_;
  std::vector<ColumnPattern> patterns_;
};

// Every learnt font, built once.
const std::vector<ReaderFont>& reader_fonts();
const ReaderFont* find_reader_font(std::string_view name);

}  // namespace torvak::reader
