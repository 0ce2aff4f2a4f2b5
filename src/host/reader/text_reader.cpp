// SPDX-License-Identifier: GPL-3.0-or-later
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
constexpr double kJudgedSeconds = 12;  // of Feld-Hell; as many half-dots in other modes
constexpr double kFeldHalfDots = 245;  // a second
constexpr int kPlacesTried = 3;
constexpr int kCoherentReadings = 3;
// Between two transmissions: two seconds of Feld-Hell.
constexpr size_t kPauseColumns = 35;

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

Quiet quiet_of(std::span<const float> envelope, const ReaderSettings& settings) {
  Quiet quiet;
  if (settings.kind != SoftKind::kLevel) return quiet;
  const SoftLevels levels = estimate_levels(envelope, settings.kind);
  if (!settings.two_tones) {
    quiet.level = levels.blank;
    return quiet;
  }
  // Two tones read about as far below 0 unkeyed as above it keyed; the mixture's spread
  // (widened by the silence between, which reads near 0) stands for the noise.
  quiet.two_tones = true;
  quiet.power = levels.noise * levels.noise;
  return quiet;
}

std::vector<ReadLine> read_transmission(std::span<const float> envelope, double values_per_second,
                                        const ReaderSettings& settings,
                                        std::span<const std::complex<float>> baseband) {
  std::vector<ReadLine> lines;
  ReadLine line;
  const double nominal = values_per_second / settings.half_dots_per_second;
  const HalfDotGrid found = find_half_dot_grid(envelope, nominal, settings.ppm_range);
  line.slant_ppm = (nominal / found.period - 1) * 1e6;
  // Font, place and the half-dot's phase on the first seconds.
  Choice choice;
  std::vector<float> half_dots;
  SoftLevels levels;
  HalfDotGrid chosen_grid;
  for (const double start : {found.start, found.other_start}) {
    std::vector<float> trial = sample_half_dots(envelope, {start, found.period, 0});
    if (trial.size() < 4 * kColumnRows) return lines;
    const SoftLevels trial_levels = estimate_levels(trial, settings.kind);
    const auto judged =
        std::min(trial.size(), static_cast<size_t>(kJudgedSeconds * kFeldHalfDots) + kColumnRows);
    const std::span<const float> first_seconds(trial.data(), judged);
    const std::vector<double> received = row_profile(first_seconds);
    bool better = false;
    for (const ReaderFont& font : reader_fonts()) {
      if (!settings.font.empty() && font.name() != settings.font) continue;
      for (const int place : likely_places(received, font_rows(font))) {
        const SoftColumns columns = soft_columns(first_seconds.subspan(static_cast<size_t>(place)),
                                                 settings.kind, trial_levels, {});
        const double score = decode_columns(columns, font).score;
        if (score > choice.score) {
          choice = {&font, place, score};
          better = true;
        }
      }
    }
    if (better) {
      half_dots = std::move(trial);
      levels = trial_levels;
      chosen_grid = {start, found.period, 0};
    }
  }
  if (choice.font == nullptr) return lines;
  line.font = choice.font->name();

  // Read once, then set the phase on what was read and read again; then measure the
  // levels on the glyphs read and read a last time.
  const auto place = static_cast<size_t>(choice.place);
  std::span<const float> rows = std::span<const float>(half_dots).subspan(place);
  SoftColumns columns =
      soft_columns(rows, settings.kind, levels, follow_keyed_level(rows, settings.kind, levels));
  DecodedColumns read = decode_columns(columns, *choice.font);
  const HalfDotGrid refined = refine_grid(
      envelope, chosen_grid, keying_of(read, *choice.font, columns), static_cast<long>(place));
  line.slant_ppm = (nominal / refined.period - 1) * 1e6;
  half_dots = sample_half_dots(envelope, refined);
  rows = std::span<const float>(half_dots).subspan(std::min(place, half_dots.size()));
  columns =
      soft_columns(rows, settings.kind, levels, follow_keyed_level(rows, settings.kind, levels));
  read = decode_columns(columns, *choice.font);
  // With the matched filter's complex values, read three times more on what each context
  // holds near each half-dot (coherently, through fades and multipath); without them,
  // once more on the levels measured on the glyphs read.
  const int readings = baseband.empty() ? 1 : kCoherentReadings;
  std::vector<std::complex<float>> values;
  if (!baseband.empty()) values = sample_half_dots(baseband, refined);
  for (int reading = 0; reading < readings; ++reading) {
    const std::vector<bool> keyed = keying_of(read, *choice.font, columns);
    if (!baseband.empty()) {
      columns = context_columns(
          std::span<const std::complex<float>>(values).subspan(std::min(place, values.size())),
          keyed);
    } else {
      const FollowedLevels followed = levels_of_keying(rows, keyed, settings.kind);
      columns = soft_columns(rows, settings.kind, followed.levels, followed.keyed);
    }
    read = decode_columns(columns, *choice.font);
  }
  // A line for each stretch between pauses.
  const auto seconds_of = [&](size_t column) {
    return (refined.start + refined.period * static_cast<double>(place + column * kColumnRows)) /
           values_per_second;
  };
  const size_t pause = kPauseColumns;
  for (size_t first = 0; first < read.glyphs.size();) {
    size_t last = first + 1;
    while (last < read.glyphs.size() && read.glyphs[last].column - read.glyphs[last - 1].column -
                                                static_cast<size_t>(read.glyphs[last - 1].width) <
                                            pause) {
      ++last;
    }
    DecodedColumns piece;
    piece.glyphs.assign(read.glyphs.begin() + static_cast<ptrdiff_t>(first),
                        read.glyphs.begin() + static_cast<ptrdiff_t>(last));
    // Keying that is mostly no glyph of any font is not Hell text (or not yet readable).
    const auto known = std::count_if(piece.glyphs.begin(), piece.glyphs.end(),
                                     [](const ReadGlyph& glyph) { return glyph.glyph >= 0; });
    if (2 * static_cast<size_t>(known) >= piece.glyphs.size()) {
      line.text = text_of(piece, *choice.font);
      line.start_seconds = seconds_of(piece.glyphs.front().column);
      line.end_seconds =
          seconds_of(piece.glyphs.back().column + static_cast<size_t>(piece.glyphs.back().width));
      lines.push_back(line);
    }
    first = last;
  }
  return lines;
}

std::vector<ReadLine> read_envelope(std::span<const float> envelope, double values_per_second,
                                    const ReaderSettings& settings,
                                    std::span<const std::complex<float>> baseband) {
  std::vector<ReadLine> lines;
  for (const Span& span :
       find_transmissions(envelope, values_per_second, settings.half_dots_per_second,
                          quiet_of(envelope, settings))) {
    const double offset = static_cast<double>(span.begin) / values_per_second;
    for (ReadLine& line : read_transmission(
             envelope.subspan(span.begin, span.end - span.begin), values_per_second, settings,
             baseband.empty() ? baseband : baseband.subspan(span.begin, span.end - span.begin))) {
      line.start_seconds += offset;
      line.end_seconds += offset;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace torvak::reader
