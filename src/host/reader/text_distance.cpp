// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/text_distance.h"

#include <algorithm>
#include <vector>

namespace torvak::reader {

namespace {

// Measures the edit distance of two UTF-8 texts by decoding both to code points and filling the
// Levenshtein table one row at a time. The lead byte gives a sequence's length and its top bits:
// C3 A9 becomes 3 << 6 | 0x29 = 0xE9. Bytes are not validated, and a sequence cut off at the end
// still counts as one.
std::vector<char32_t> decoded(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (size_t j = 1; j < length && i + j < text.size(); ++j) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3Fu);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

}  // namespace

size_t code_points(std::string_view text) { return decoded(text).size(); }

size_t text_distance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> x = decoded(a);
  const std::vector<char32_t> y = decoded(b);
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has already lost.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

}  // namespace torvak::reader
