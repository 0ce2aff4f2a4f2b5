// SPDX-License-Identifier: GPL-3.0-or-later
// How far apart two read texts are: the fewest characters inserted, deleted or
// replaced to make one the other (Levenshtein), counted in code points of UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace torvak::reader {

size_t text_distance(std::string_view a, std::string_view b);
size_t code_points(std::string_view text);

}  // namespace torvak::reader
