#include "host/reader/text_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "host/reader/glyph_decoder.h"
#include "host/reader/half_dot_grid.h"
#include "host/reader/reader_font.h"
#include "host/reader/transmissions.h"

namespace torvak::reader {

namespace {

// The font and the rows' place are judged on the transmission's first seconds.
constexpr double kJudgedSeconds = 12;
constexpr int kPlacesTried = 3;

// Each row's share of a font's keyed half-dots.
std::array<double, kColumnRows> font_rows(const ReaderFont& font) {
  std::array<double, kColumnRows> rows{};
  for (const GlyphTemplate& glyph : font.glyphs()) {
    for (int j = 0; j < glyph.width; ++j) {
      const uint16_t bits = font.patterns()[glyph.pattern[static_cast<size_t>(j)]].rows;
      for (int r = 0; r < kColumnRows; ++r) rows[static_cast<size_t>(r)] += (bits >> r) & 1u;
    }
  }
  return rows;
}

// The half-dot offsets at which the received rows best match the font's.
std::array<int, kPlacesTried> likely_places(const std::vector<double>& received,
                                            const std::array<double, kColumnRows>& font) {
  double received_mean = 0, font_mean = 0;
  for (int r = 0; r < kColumnRows; ++r) {
    received_mean += received[static_cast<size_t>(r)] / kColumnRows;
    font_mean += font[static_cast<size_t>(r)] / kColumnRows;
  }
  std::array<std::pair<double, int>, kColumnRows> fits{};
  for (int v = 0; v < kColumnRows; ++v) {
    double fit = 0;
    for (int r = 0; r < kColumnRows; ++r) {
      fit += (received[static_cast<size_t>((r + v) % kColumnRows)] - received_mean) *
             (font[static_cast<size_t>(r)] - font_mean);
    }
    fits[static_cast<size_t>(v)] = {-fit, v};
  }
  std::sort(fits.begin(), fits.end());
  std::array<int, kPlacesTried> places{};
  for (size_t i = 0; i < places.size(); ++i) places[i] = fits[i].second;
  return places;
}

struct Choice {
  const ReaderFont* font = nullptr;
  int place = 0;
  double score = -std::numeric_limits<double>::infinity();
};

}  // namespace

ReadLine read_transmission(std::span<const float> envelope, double values_per_second,
                           const ReaderSettings& settings) {
  ReadLine line;
  line.end_seconds = static_cast<double>(envelope.size()) / values_per_second;
  const double nominal = values_per_second / settings.half_dots_per_second;
  const HalfDotGrid grid = find_half_dot_grid(envelope, nominal, settings.ppm_range);
  line.slant_ppm = (nominal / grid.period - 1) * 1e6;
  const std::vector<float> half_dots = sample_half_dots(envelope, grid);
  if (half_dots.size() < 4 * kColumnRows) return line;
  const SoftLevels levels = estimate_levels(half_dots, settings.kind);

  // Font and place on the first seconds.
  const auto judged =
      std::min(half_dots.size(),
               static_cast<size_t>(kJudgedSeconds * settings.half_dots_per_second) + kColumnRows);
  const std::span<const float> start(half_dots.data(), judged);
  const std::vector<double> received = row_profile(start);
  Choice choice;
  for (const ReaderFont& font : reader_fonts()) {
    if (!settings.font.empty() && font.name() != settings.font) continue;
    for (const int place : likely_places(received, font_rows(font))) {
      const SoftColumns columns =
          soft_columns(start.subspan(static_cast<size_t>(place)), settings.kind, levels, {});
      const double score = decode_columns(columns, font).score;
      if (score > choice.score) choice = {&font, place, score};
    }
  }
  if (choice.font == nullptr) return line;
  line.font = choice.font->name();

  const std::span<const float> rows =
      std::span<const float>(half_dots).subspan(static_cast<size_t>(choice.place));
  const SoftColumns first = soft_columns(rows, settings.kind, levels, {});
  const DecodedColumns first_read = decode_columns(first, *choice.font);
  const FollowedLevels followed =
      levels_of_keying(rows, keying_of(first_read, *choice.font, first.count), settings.kind);
  const SoftColumns second = soft_columns(rows, settings.kind, followed.levels, followed.keyed);
  const DecodedColumns read = decode_columns(second, *choice.font);
  // Keying that is mostly no glyph of any font is not Hell text (or not yet readable).
  const auto known = std::count_if(read.glyphs.begin(), read.glyphs.end(),
                                   [](const ReadGlyph& glyph) { return glyph.glyph >= 0; });
  if (2 * static_cast<size_t>(known) >= read.glyphs.size()) line.text = text_of(read, *choice.font);
  return line;
}

std::vector<ReadLine> read_envelope(std::span<const float> envelope, double values_per_second,
                                    const ReaderSettings& settings) {
  std::vector<ReadLine> lines;
  double blank = 0;
  if (settings.kind == SoftKind::kLevel) blank = estimate_levels(envelope, settings.kind).blank;
  for (const Span& span : find_transmissions(envelope, values_per_second, blank)) {
    ReadLine line = read_transmission(envelope.subspan(span.begin, span.end - span.begin),
                                      values_per_second, settings);
    if (line.text.empty()) continue;
    const double offset = static_cast<double>(span.begin) / values_per_second;
    line.start_seconds += offset;
    line.end_seconds += offset;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace torvak::reader
