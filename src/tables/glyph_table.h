// SPDX-License-Identifier: GPL-3.0-or-later
// The Feld-Hell font: one glyph string of half-dot digits per character code.
#pragma once

#include <cstdint>

namespace torvak {

// Slot [code] holds digits "0".."3" (7 per column, lowest dot first), then "E" and
// NUL; a slot whose first byte is 0 is empty.
struct GlyphTable {
  char slot[256][44] = {};
};

void build_glyph_table(GlyphTable& table);

}  // namespace torvak
