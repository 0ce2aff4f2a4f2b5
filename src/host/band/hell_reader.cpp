// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/band/hell_reader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "host/common/hell_rates.h"

namespace torvak {

namespace {

constexpr int kColumnHalfDots = 14;
constexpr int kGapColumns = 2;          // after every glyph
constexpr int64_t kWordGapColumns = 5;  // a space is 7 blank columns
constexpr size_t kPhaseColumns = 84;    // the grid's phase is judged on the first 12 glyphs
constexpr int64_t kTrackHalfDots = 28;  // from two columns on, the keying gives the rate
constexpr int64_t kSegmentGapCycles = kTimerInputHz;  // after 1 s of silence the grid starts anew
// No glyph keys the carrier for two columns on end.
constexpr int64_t kLongestKeyedCycles =
    static_cast<int64_t>(2 * kColumnHalfDots * kAirHalfDotCycles);

// Columns of `keyed` half-dots, the first column starting `phase` half-dots early.
std::vector<uint16_t> columns_of(const std::vector<bool>& keyed, int phase) {
  std::vector<uint16_t> columns((keyed.size() + static_cast<size_t>(phase) + kColumnHalfDots - 1) /
                                kColumnHalfDots);
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (!keyed[i]) continue;
    const size_t at = i + static_cast<size_t>(phase);
    columns[at / kColumnHalfDots] |= static_cast<uint16_t>(1u << (at % kColumnHalfDots));
  }
  return columns;
}

}  // namespace

HellReader::HellReader(const GlyphTable& font) {
  // Slots 0 and 1 are the idle column and the gap; a blank glyph (space) is only a gap.
  for (int code = 2; code < 256; ++code) {
    const char* digits = font.slot[code];
    Glyph glyph{static_cast<char>(code), 0, {}, 0, 0};
    int count = 0;
    for (; digits[count] >= '0' && digits[count] <= '3'; ++count) {
      const int value = digits[count] - '0';
      const int bit = 2 * (count % 7);
      const uint16_t mask = static_cast<uint16_t>(((value & 2) != 0 ? 1u << bit : 0u) |
                                                  ((value & 1) != 0 ? 2u << bit : 0u));
      glyph.column[static_cast<size_t>(count / 7)] |= mask;
      glyph.keyed += std::popcount(mask);
    }
    if (glyph.keyed == 0) continue;
    glyph.width = count / 7 + kGapColumns;
    while (glyph.column[static_cast<size_t>(glyph.lead)] == 0) ++glyph.lead;
    glyphs_.push_back(glyph);
  }
}

int HellReader::read_columns(const std::vector<uint16_t>& columns, size_t limit, std::string* text,
                             int budget) const {
  const auto n = static_cast<int64_t>(std::min(limit, columns.size()));
  const auto column = [&columns](int64_t at) -> unsigned {
    return at >= 0 && at < static_cast<int64_t>(columns.size()) ? columns[static_cast<size_t>(at)]
                                                                : 0u;
  };
  int unexplained = 0;
  bool word_break = false;
  // The first column after the last glyph read and its gap. Before the keying all is
  // blank, so the first glyph's blank columns may lie there.
  int64_t pos = -static_cast<int64_t>(std::tuple_size_v<decltype(Glyph::column)>);
  for (;;) {
    int64_t first = std::max<int64_t>(pos, 0);  // the next keyed column
    while (first < n && columns[static_cast<size_t>(first)] == 0) ++first;
    if (first >= n) break;
    const Glyph* best = nullptr;
    int best_distance = INT_MAX;
    for (const Glyph& glyph : glyphs_) {
      const int64_t start = first - glyph.lead;
      if (start < pos) continue;
      int distance = 0;
      for (int c = 0; c < glyph.width && distance < best_distance; ++c) {
        distance += std::popcount(glyph.column[static_cast<size_t>(c)] ^ column(start + c));
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = &glyph;
      }
    }
    // One half-dot wrong in eight keyed still reads as the glyph.
    if (best == nullptr || best_distance * 8 > best->keyed) {
      unexplained += std::popcount(static_cast<unsigned>(columns[static_cast<size_t>(first)]));
      if (unexplained > budget) break;
      word_break = true;
      pos = first + 1;
      continue;
    }
    unexplained += best_distance;
    if (unexplained > budget) break;
    const int64_t start = first - best->lead;
    if (text != nullptr) {
      if (!text->empty() && (word_break || start - pos >= kWordGapColumns)) *text += ' ';
      *text += best->code;
    }
    word_break = false;
    pos = start + best->width;
  }
  return unexplained;
}

std::string HellReader::read(std::span<const KeyEdge> edges) const {
  std::string text;
  size_t k = 0;
  while (k < edges.size()) {
    // A stretch of keying starts where the carrier goes on; its half-dots are counted
    // from there.
    while (k < edges.size() && !edges[k].carrier) ++k;
    if (k == edges.size()) break;
    const int64_t origin = edges[k++].cycles;
    int64_t last = origin;
    int64_t half_dots = 0;
    bool on = true;
    std::vector<bool> keyed;
    for (; k < edges.size(); ++k) {
      const KeyEdge& edge = edges[k];
      if (edge.carrier == on) continue;
      // A long silence ends the stretch; so does a carrier longer than any glyph keys it
      // (a tune, a Morse dash), which is dropped.
      if (!on && edge.cycles - last > kSegmentGapCycles) break;
      if (on && edge.cycles - last > kLongestKeyedCycles) {
        ++k;
        break;
      }
      const double half_dot = half_dots >= kTrackHalfDots ? static_cast<double>(last - origin) /
                                                                static_cast<double>(half_dots)
                                                          : kAirHalfDotCycles;
      const int64_t steps =
          std::max<int64_t>(1, std::llround(static_cast<double>(edge.cycles - last) / half_dot));
      keyed.insert(keyed.end(), static_cast<size_t>(steps), on);
      half_dots += steps;
      last = edge.cycles;
      on = edge.carrier;
    }
    if (keyed.empty()) continue;

    // The columns' phase on the grid is not known: take the one the font explains best.
    int best_phase = 0;
    int best_unexplained = INT_MAX;
    for (int phase = 0; phase < kColumnHalfDots; ++phase) {
      const int unexplained =
          read_columns(columns_of(keyed, phase), kPhaseColumns, nullptr, best_unexplained);
      if (unexplained < best_unexplained) {
        best_unexplained = unexplained;
        best_phase = phase;
      }
    }
    std::string stretch;
    read_columns(columns_of(keyed, best_phase), SIZE_MAX, &stretch, INT_MAX);
    if (stretch.empty()) continue;
    if (!text.empty()) text += ' ';
    text += stretch;
  }
  return text;
}

}  // namespace torvak
