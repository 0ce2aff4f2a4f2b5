// SPDX-License-Identifier: GPL-3.0-or-later
// Reads Feld-Hell text from a carrier's on/off keying, the way an operator reads it off a
// Hell screen: the keying is laid on its half-dot grid, cut into columns of 14 half-dots,
// and each run of columns is matched against the glyphs of the station's font.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/key_edge.h"
#include "tables/glyph_table.h"

namespace torvak {

class HellReader {
 public:
  explicit HellReader(const GlyphTable& font);

  // The text sent by `edges` (in time order). The half-dot is found from the edges,
  // starting from 8.163 ms a symbol, so any sender close to that speed is read. Words are
  // split where the blank is wider than a few columns; keying that is no glyph of the font
  // (Morse, a tune carrier) reads as a word break.
  std::string read(std::span<const KeyEdge> edges) const;

 private:
  struct Glyph {
    char code;
    int width;  // columns with the gap that follows every glyph
    // Bit i: half-dot i of the column, lowest dot first. A slot holds six columns at most.
    std::array<uint16_t, 8> column;
    int keyed;  // half-dots keyed
    int lead;   // blank columns before the first keyed one
  };
  // Reads glyphs off the columns up to `limit`, appending them to `text` when given;
  // returns the half-dots that the glyphs read do not explain, or as soon as they exceed
  // `budget` a count above it.
  int read_columns(const std::vector<uint16_t>& columns, size_t limit, std::string* text,
                   int budget) const;

  std::vector<Glyph> glyphs_;
};

}  // namespace torvak
