#include "tables/glyph_table.h"

namespace torvak {

void build_glyph_table(GlyphTable&) {}

}  // namespace torvak
