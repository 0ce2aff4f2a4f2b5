// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a run of columns as the glyphs of one font: the most likely sequence of blank
// columns and glyphs (each glyph after at least the font's gap of blank columns), found
// by dynamic programming over the columns. Where no glyph of the font explains the
// keying better than keying at random, an unknown glyph is read.
#pragma once

#include <string>
#include <vector>

#include "host/reader/reader_font.h"
#include "host/reader/soft_columns.h"

namespace torvak::reader {

// What unknown glyphs read as: U+FFFD, the replacement character, in UTF-8.
inline constexpr const char* kUnknownGlyph = "\xEF\xBF\xBD";

struct ReadGlyph {
  size_t column = 0;  // the first keyed column
  int width = 0;
  int glyph = -1;  // index into the font's glyphs; -1: unknown
};

struct DecodedColumns {
  double score = 0;  // log-likelihood against all blank
  std::vector<ReadGlyph> glyphs;
};

DecodedColumns decode_columns(const SoftColumns& columns, const ReaderFont& font);

// The glyphs as text: a space where the blank between two glyphs is wider than the
// font's gap by at least three columns; one space however wide.
std::string text_of(const DecodedColumns& decoded, const ReaderFont& font);

// The keyed half-dots the decoded glyphs stand for (one per half-dot of the columns); in
// an unknown glyph, the half-dots that `columns` (what was decoded) finds more likely
// keyed than not.
std::vector<bool> keying_of(const DecodedColumns& decoded, const ReaderFont& font,
                            const SoftColumns& columns);

}  // namespace torvak::reader
