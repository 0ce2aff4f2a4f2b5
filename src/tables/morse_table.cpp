#include "tables/morse_table.h"

namespace torvak {

void build_morse_table(MorseTable&) {}

}  // namespace torvak
