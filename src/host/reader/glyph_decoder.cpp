// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/glyph_decoder.h"

#include <algorithm>
#include <limits>

namespace torvak::reader {

namespace {

// A glyph must beat blank columns by this much (log-likelihood): noise alone then
// seldom reads as a glyph.
constexpr double kGlyphCost = 4.0;
// What is sent is mostly capitals and digits, with a few marks: where glyphs fit about
// equally well, the more common kind is read.
double rarity_cost(char code) {
  // This comes on top of kGlyphCost: a capital must earn 4 in all, a '?' 5.5, a small letter 6 and
  // a code in none of these groups 7.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return 0.0;
  if (code >= 'a' && code <= 'z') return 2.0;
  switch (code) {
    case '.':
    case ',':
    case '?':
    case '/':
    case '-':
    case '=':
    case ':':
      return 1.5;
    default:
      return 3.0;
  }
}
// An unknown glyph costs more, so that a glyph of the font is read wherever one fits.
constexpr double kUnknownCost = 30.0;
constexpr int kWidestUnknown = 8;
constexpr size_t kRing = 32;  // columns of pattern scores kept: more than the widest glyph

// Sums one column's evidence for a pattern, each half-dot judged together with its neighbours
// above and below. Beyond the top and bottom rows the pattern's own keyed_before and keyed_after
// stand in for them. Context 0 adds nothing to the score.
double pattern_score(const SoftColumns& columns, size_t c, const ColumnPattern& pattern) {
  double score = 0;
  const uint32_t rows = pattern.rows;
  for (int r = 0; r < kColumnRows; ++r) {
    const bool before = r == 0 ? pattern.keyed_before : (rows & (1u << (r - 1))) != 0;
    const bool keyed = (rows & (1u << r)) != 0;
    const bool after = r == kColumnRows - 1 ? pattern.keyed_after : (rows & (1u << (r + 1))) != 0;
    const int context = context_of(before, keyed, after);
    if (context != 0) score += columns.rows(c, context)[r];
  }
  return score;
}

// How the best reading up to a column ends.
struct Step {
  double score = -std::numeric_limits<double>::infinity();
  int glyph = 0;  // >= 0: a glyph ends here; -1: a blank column; -2: an unknown glyph
  int width = 0;
};

}  // namespace

// best[end] holds the last step of the best reading of the first `end` columns, with its score.
// The forward pass fills it from left to right, each entry built on earlier ones; the steps are
// then followed back from the last column to collect the glyphs.
DecodedColumns decode_columns(const SoftColumns& columns, const ReaderFont& font) {
  const size_t n = columns.count;
  const auto& patterns = font.patterns();
  const auto& glyphs = font.glyphs();
  const auto gap = static_cast<size_t>(font.gap());
  std::vector<float> ring(kRing * patterns.size());
  std::vector<double> random_sum(n + 1, 0.0);
  // Running sums: the random score of columns a to b - 1 is random_sum[b] - random_sum[a],
  // whatever the width.
  for (size_t c = 0; c < n; ++c) random_sum[c + 1] = random_sum[c] + columns.random[c];
  std::vector<double> rarity(glyphs.size());
  for (size_t g = 0; g < glyphs.size(); ++g) rarity[g] = rarity_cost(glyphs[g].code);
  std::vector<Step> best(n + 1);
  best[0].score = 0;
  best[0].glyph = -1;
  for (size_t end = 1; end <= n; ++end) {
    const size_t c = end - 1;
    // Column c overwrites the scores of column c - 32, so a glyph wider than kRing would read
    // scores of the wrong columns.
    float* scores = &ring[(c % kRing) * patterns.size()];
    for (size_t p = 0; p < patterns.size(); ++p) {
      scores[p] = static_cast<float>(pattern_score(columns, c, patterns[p]));
    }
    // A blank column costs nothing, so the score never falls from one column to the next. The
    // comparisons below are strict: on a tie the blank, or the candidate found earlier, stays.
    Step step{best[c].score, -1, 1};
    for (size_t g = 0; g < glyphs.size(); ++g) {
      const GlyphTemplate& glyph = glyphs[g];
      const auto w = static_cast<size_t>(glyph.width);
      if (end < w) continue;
      // The glyph covers columns first to end - 1, and the reading before it must stop a gap
      // earlier. With end 10, width 5 and a gap of 2, first is 5 and the glyph builds on best[3].
      const size_t first = end - w;
      // The first glyph may start before its gap is all seen.
      double score = best[first >= gap ? first - gap : 0].score - kGlyphCost - rarity[g];
      for (size_t j = 0; j < w; ++j) {
        score += ring[((first + j) % kRing) * patterns.size() + glyph.pattern[j]];
      }
      if (score > step.score) step = {score, static_cast<int>(g), glyph.width};
    }
    // An unknown glyph pays its cost once, not per column, and is scored as random keying at each
    // width up to kWidestUnknown.
    for (size_t w = 1; w <= kWidestUnknown && w <= end; ++w) {
      const size_t first = end - w;
      const double score = best[first >= gap ? first - gap : 0].score - kUnknownCost +
                           (random_sum[end] - random_sum[first]);
      if (score > step.score) step = {score, -2, static_cast<int>(w)};
    }
    best[end] = step;
  }
  DecodedColumns decoded;
  decoded.score = best[n].score;
  // Goes back by the same distance as the forward pass: from 10, with width 5 and gap 2, to 3. The
  // std::min stops at 0 where the first glyph's gap was cut short, as the unsigned `end` would
  // otherwise wrap round.
  for (size_t end = n; end > 0;) {
    const Step& step = best[end];
    if (step.glyph == -1) {
      --end;
      continue;
    }
    const auto w = static_cast<size_t>(step.width);
    decoded.glyphs.push_back({end - w, step.width, step.glyph >= 0 ? step.glyph : -1});
    end -= std::min(end, w + gap);
  }
  // The glyphs were collected from last to first.
  std::reverse(decoded.glyphs.begin(), decoded.glyphs.end());
  return decoded;
}

std::string text_of(const DecodedColumns& decoded, const ReaderFont& font) {
  constexpr int kWordGap = 3;
  std::string text;
  const auto& glyphs = font.glyphs();
  for (size_t i = 0; i < decoded.glyphs.size(); ++i) {
    const ReadGlyph& read = decoded.glyphs[i];
    if (i > 0) {
      const ReadGlyph& before = decoded.glyphs[i - 1];
      // Signed arithmetic, since the difference from the expected blank can be negative.
      const auto blank =
          static_cast<long>(read.column) - static_cast<long>(before.column) - before.width;
      // The blank a pair shows without a space: the gap plus the trail of one glyph and the lead
      // of the next. With a gap of 2 and neither, 5 blank columns make a space (5 - 2 = 3); with a
      // lead of 1 they do not.
      const long expected =
          font.gap() + (before.glyph >= 0 ? glyphs[static_cast<size_t>(before.glyph)].trail : 0) +
          (read.glyph >= 0 ? glyphs[static_cast<size_t>(read.glyph)].lead : 0);
      if (blank - expected >= kWordGap) text += ' ';
    }
    if (read.glyph < 0) {
      text += kUnknownGlyph;
    } else {
      text += glyphs[static_cast<size_t>(read.glyph)].code;
    }
  }
  return text;
}

std::vector<bool> keying_of(const DecodedColumns& decoded, const ReaderFont& font,
                            const SoftColumns& columns) {
  // Stored column by column: row r of column c is at c * kColumnRows + r.
  std::vector<bool> keyed(columns.count * kColumnRows, false);
  for (const ReadGlyph& read : decoded.glyphs) {
    if (read.glyph < 0) {
      for (int j = 0; j < read.width; ++j) {
        const size_t column = read.column + static_cast<size_t>(j);
        // An unknown glyph has no pattern to tell its neighbours, so one fixed context serves for
        // all its half-dots. A ratio above 0 counts as keyed.
        const float* ratios = columns.rows(column, context_of(true, true, false));
        for (int r = 0; r < kColumnRows; ++r) {
          if (ratios[r] > 0) keyed[column * kColumnRows + static_cast<size_t>(r)] = true;
        }
      }
      continue;
    }
    // A known glyph is taken from the font's pattern, not from the received scores, so noise in
    // its columns leaves no trace here.
    const GlyphTemplate& glyph = font.glyphs()[static_cast<size_t>(read.glyph)];
    for (int j = 0; j < glyph.width; ++j) {
      const uint16_t rows = font.patterns()[glyph.pattern[static_cast<size_t>(j)]].rows;
      for (int r = 0; r < kColumnRows; ++r) {
        if ((rows & (1u << r)) != 0) {
          keyed[(read.column + static_cast<size_t>(j)) * kColumnRows + static_cast<size_t>(r)] =
              true;
        }
      }
    }
  }
  return keyed;
}

}  // namespace torvak::reader
