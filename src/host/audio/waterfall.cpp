// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/waterfall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/common/pixel_text.h"

namespace torvak {

namespace {

// Colours from black through blue and cyan to yellow and white.
struct PaletteStop {
  int at;
  uint8_t red, green, blue;
};
constexpr std::array<PaletteStop, 5> kStops{
    {{0, 0, 0, 0}, {80, 0, 0, 170}, {150, 0, 190, 230}, {210, 250, 230, 0}, {255, 255, 255, 255}}};

constexpr uint32_t kToneColour = 0xFF3030;
constexpr uint32_t kBandColour = 0xC0C0C0;
constexpr uint32_t kStripBackground = 0x181818;
constexpr uint32_t kTickColour = 0x909090;
constexpr uint32_t kLabelColour = 0xE0E0E0;
constexpr uint32_t kFigureColour = 0xE0E0E0;
constexpr uint32_t kEndedColour = 0xF0C040;
constexpr uint32_t kBarColour = 0x30D040;
constexpr uint32_t kBarBackground = 0x303030;
// The floor follows each row's percentile by this share.
constexpr float kFloorFollow = 0.2f;
// The level bar's range and size.
constexpr int kBarLowDb = -100;
constexpr int kBarWidth = 100;
constexpr int kBarHeight = 8;
// The scale's ticks: labelled ones from this row of the strip down, the others shorter.
constexpr int kLongTickTop = 15;
constexpr int kShortTickTop = 18;
constexpr int kToneMarkHalfWidth = 1;
constexpr int kHalfBandHz = static_cast<int>(kDetectorHalfBandHz);

void fill_rows(std::span<uint32_t> pixels, int pitch, int top, int rows, int width,
               uint32_t colour) {
  for (int y = top; y < top + rows; ++y) {
    std::fill_n(&pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)], width, colour);
  }
}

}  // namespace

Waterfall::Waterfall(int sample_rate)
    : spectrum_(sample_rate),
      top_hz_(sample_rate / 2),
      samples_(Spectrum::kPoints),
      sorted_(kShownBins),
      shades_(kRows * kShownBins) {
  levels_.fill(Spectrum::kFloorDb);
}

const std::array<uint32_t, 256>& Waterfall::palette() {
  static const std::array<uint32_t, 256> colours = [] {
    std::array<uint32_t, 256> c{};
    for (size_t s = 1; s < kStops.size(); ++s) {
      const PaletteStop& a = kStops[s - 1];
      const PaletteStop& b = kStops[s];
      for (int i = a.at; i <= b.at; ++i) {
        const auto mix = [&](uint8_t from, uint8_t to) {
          return static_cast<uint32_t>(from + (to - from) * (i - a.at) / (b.at - a.at));
        };
        c[static_cast<size_t>(i)] =
            mix(a.red, b.red) << 16 | mix(a.green, b.green) << 8 | mix(a.blue, b.blue);
      }
    }
    return c;
  }();
  return colours;
}

bool Waterfall::update(const RecentAudio& audio, double tone_hz) {
  const int64_t added = audio.added();
  const auto hop = static_cast<int64_t>(kHopSamples);
  // Behind by more than the picture holds: only its height is worth drawing.
  const int64_t wanted_from = added - static_cast<int64_t>(kRows - 1) * hop;
  if (next_end_ < wanted_from) next_end_ += (wanted_from - next_end_ + hop - 1) / hop * hop;
  bool added_row = false;
  for (; next_end_ <= added; next_end_ += hop) {
    if (!audio.copy(next_end_, samples_)) continue;  // overwritten meanwhile
    add(samples_, tone_hz);
    added_row = true;
  }
  return added_row;
}

void Waterfall::add(std::span<const float> samples, double tone_hz) {
  spectrum_.analyse(samples);
  const std::span<const float> db = spectrum_.bin_db().first(kShownBins);

  std::copy(db.begin(), db.end(), sorted_.begin());
  const auto low = sorted_.begin() + static_cast<ptrdiff_t>(kShownBins * kFloorPercent / 100);
  std::nth_element(sorted_.begin(), low, sorted_.end());
  floor_db_ = rows_ == 0 ? *low : floor_db_ + (*low - floor_db_) * kFloorFollow;
  const float peak = *std::max_element(db.begin(), db.end());
  peak_db_ = rows_ == 0 ? peak : std::max(peak, peak_db_ - kPeakFallDb);
  bottom_db_ = std::max(floor_db_ - kFloorMarginDb, peak_db_ - kMaxSpanDb);
  top_db_ = std::max(peak_db_, bottom_db_ + kMinSpanDb);
  push_row(db);

  levels_[level_next_] = static_cast<float>(
      spectrum_.band_db(tone_hz - kDetectorHalfBandHz, tone_hz + kDetectorHalfBandHz));
  level_next_ = (level_next_ + 1) % levels_.size();
}

void Waterfall::add_silence() {
  newest_ = (newest_ + 1) % kRows;
  rows_ = std::min(rows_ + 1, kRows);
  std::fill_n(&shades_[newest_ * kShownBins], kShownBins, uint8_t{0});
  levels_[level_next_] = Spectrum::kFloorDb;
  level_next_ = (level_next_ + 1) % levels_.size();
}

void Waterfall::push_row(std::span<const float> db) {
  newest_ = (newest_ + 1) % kRows;
  rows_ = std::min(rows_ + 1, kRows);
  const float scale = 255.0f / (top_db_ - bottom_db_);
  uint8_t* row = &shades_[newest_ * kShownBins];
  for (size_t k = 0; k < kShownBins; ++k) {
    row[k] = static_cast<uint8_t>(std::clamp((db[k] - bottom_db_) * scale, 0.0f, 255.0f));
  }
}

double Waterfall::level_db() const { return *std::max_element(levels_.begin(), levels_.end()); }

WaterfallMarks Waterfall::marks(double tone_hz, bool file_ended) const {
  return {static_cast<int>(std::lround(tone_hz)), static_cast<int>(std::lround(level_db())),
          file_ended};
}

uint8_t Waterfall::shade(size_t age, size_t bin) const {
  if (age >= rows_) return 0;
  return shades_[(newest_ + kRows - age) % kRows * kShownBins + bin];
}

void Waterfall::draw(std::span<uint32_t> pixels, int pitch, int width, int height,
                     const WaterfallMarks& marks, const BiosFont& font) const {
  width = std::min(width, kMaxWidth);
  if (width <= 0 || height < kScaleHeight + kReadoutHeight) return;
  const auto bins = static_cast<int>(kShownBins);
  const std::array<uint32_t, 256>& colours = palette();
  // The bins each column shows (the strongest of them where columns are fewer than
  // bins), worked out once.
  std::array<uint16_t, kMaxWidth + 1> first_bin{};
  for (int x = 0; x <= width; ++x) {
    first_bin[static_cast<size_t>(x)] = static_cast<uint16_t>(x * bins / width);
  }
  const FrequencyAxis frequencies = axis(width);
  const int fall = fall_height(height);
  for (int y = 0; y < fall; ++y) {
    uint32_t* out = &pixels[static_cast<size_t>(kScaleHeight + y) * static_cast<size_t>(pitch)];
    const auto age = static_cast<size_t>(y);
    if (age >= rows_) {
      std::fill_n(out, width, colours[0]);
      continue;
    }
    const uint8_t* row = &shades_[(newest_ + kRows - age) % kRows * kShownBins];
    for (int x = 0; x < width; ++x) {
      const int from = first_bin[static_cast<size_t>(x)];
      const int to = std::max(from + 1, static_cast<int>(first_bin[static_cast<size_t>(x) + 1]));
      uint8_t strongest = 0;
      for (int bin = from; bin < to; ++bin) strongest = std::max(strongest, row[bin]);
      out[x] = colours[strongest];
    }
  }
  // The band's edges dotted down the spectra, and the tone's line more sparsely.
  const int tone_x = frequencies.column_of(marks.tone_hz);
  const int low_x = frequencies.column_of(marks.tone_hz - kHalfBandHz);
  const int high_x = frequencies.column_of(marks.tone_hz + kHalfBandHz);
  for (int y = 0; y < fall; ++y) {
    uint32_t* out = &pixels[static_cast<size_t>(kScaleHeight + y) * static_cast<size_t>(pitch)];
    if (y % 3 == 0) out[low_x] = out[high_x] = kBandColour;
    if (y % 8 == 0) out[tone_x] = kToneColour;
  }
  draw_scale(pixels, pitch, width, marks, font);
  draw_readout(
      pixels.subspan(static_cast<size_t>(height - kReadoutHeight) * static_cast<size_t>(pitch)),
      pitch, width, marks, font);
}

void Waterfall::draw_scale(std::span<uint32_t> pixels, int pitch, int width,
                           const WaterfallMarks& marks, const BiosFont& font) const {
  fill_rows(pixels, pitch, 0, kScaleHeight, width, kStripBackground);
  const FrequencyAxis frequencies = axis(width);
  const FrequencyScale scale = frequency_scale(frequencies);
  for (size_t i = 0; i < scale.count; ++i) {
    const ScaleTick& tick = scale.ticks[i];
    const int top = tick.hz % scale.label_hz == 0 ? kLongTickTop : kShortTickTop;
    for (int y = top; y < kScaleHeight; ++y) {
      pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(tick.x)] =
          kTickColour;
    }
  }
  // The tone: a bar down the scale, the band's edges as short ticks either side.
  const int tone_x = frequencies.column_of(marks.tone_hz);
  for (int y = 0; y < kScaleHeight; ++y) {
    uint32_t* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
    for (int x = std::max(0, tone_x - kToneMarkHalfWidth);
         x <= std::min(width - 1, tone_x + kToneMarkHalfWidth); ++x) {
      row[x] = kToneColour;
    }
  }
  for (const int edge : {marks.tone_hz - kHalfBandHz, marks.tone_hz + kHalfBandHz}) {
    const int x = frequencies.column_of(edge);
    for (int y = kShortTickTop; y < kScaleHeight; ++y) {
      pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)] =
          kBandColour;
    }
  }
  // The labels over it all.
  char text[8];
  for (size_t i = 0; i < scale.count; ++i) {
    const ScaleTick& tick = scale.ticks[i];
    if (!tick.labelled) continue;
    const std::string_view label(text, frequency_label(tick.hz, text));
    draw_text(pixels, pitch, width, kScaleHeight, tick.x - text_width(label) / 2, 0, label, font,
              kLabelColour);
  }
}

void Waterfall::draw_readout(std::span<uint32_t> pixels, int pitch, int width,
                             const WaterfallMarks& marks, const BiosFont& font) const {
  fill_rows(pixels, pitch, 0, kReadoutHeight, width, kStripBackground);
  constexpr int kTextTop = (kReadoutHeight - BiosFont::kHeight) / 2;
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, "RX %d Hz  wheel %d Hz  %d dB", marks.tone_hz,
                    static_cast<int>(kToneStepHz), std::clamp(marks.level_db, -999, 999));
  const std::string_view figures(text, static_cast<size_t>(std::clamp(length, 0, 63)));
  constexpr int kLeft = 4;
  draw_text(pixels, pitch, width, kReadoutHeight, kLeft, kTextTop, figures, font, kFigureColour);
  // The level's bar: kBarLowDb at its left end, full scale at its right.
  const int bar_left = kLeft + text_width(figures) + kTextCellWidth;
  const int bar_top = (kReadoutHeight - kBarHeight) / 2;
  const int filled = std::clamp(marks.level_db - kBarLowDb, 0, -kBarLowDb) * kBarWidth / -kBarLowDb;
  for (int y = bar_top; y < bar_top + kBarHeight; ++y) {
    uint32_t* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
    for (int x = 0; x < kBarWidth && bar_left + x < width; ++x) {
      row[bar_left + x] = x < filled ? kBarColour : kBarBackground;
    }
  }
  if (marks.file_ended) {
    const std::string_view ended = "file ended";
    draw_text(pixels, pitch, width, kReadoutHeight,
              std::max(bar_left + kBarWidth + kTextCellWidth, width - text_width(ended) - kLeft),
              kTextTop, ended, font, kEndedColour);
  }
}

}  // namespace torvak
