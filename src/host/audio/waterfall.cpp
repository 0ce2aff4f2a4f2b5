// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/waterfall.h"

#include <algorithm>
#include <cmath>

#include "host/audio/audio_options.h"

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
constexpr uint32_t kMeterBackground = 0x101010;
constexpr uint32_t kBarColour = 0x30D040;
constexpr uint32_t kScaleColour = 0x707070;
constexpr uint32_t kFigureColour = 0xE0E0E0;
// The floor follows each column's median by this share.
constexpr float kFloorFollow = 0.2f;
// The floor is shown a little above black, so that noise stays visible.
constexpr float kFloorMarginDb = 6;

// The meter's parts, in pixels from its left edge and the picture's top.
constexpr int kFigureTop = 4;
constexpr int kBarTop = 28;
constexpr int kBarBottomMargin = 8;
constexpr int kBarLeft = 24;
constexpr int kBarWidth = 16;
constexpr int kTickLeft = 16;

}  // namespace

double FrequencyAxis::tone_at(int y) const {
  const int row_from_bottom = height - 1 - std::clamp(y, 0, height - 1);
  const double hz = (row_from_bottom + 0.5) * top_hz / height;
  return std::clamp(std::round(hz), kLowestToneHz, kHighestToneHz);
}

int FrequencyAxis::row_of(double hz) const {
  const int row_from_bottom = static_cast<int>(std::floor(hz * height / top_hz));
  return std::clamp(height - 1 - row_from_bottom, 0, height - 1);
}

double tone_after_wheel(double tone_hz, int notches) {
  return std::clamp(tone_hz + kToneStepHz * notches, kLowestToneHz, kHighestToneHz);
}

Waterfall::Waterfall(int sample_rate)
    : spectrum_(sample_rate),
      samples_(Spectrum::kPoints),
      sorted_(kShownBins),
      shades_(kColumns * kShownBins) {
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
  // Behind by more than the picture holds: only its width is worth drawing.
  const int64_t wanted_from = added - static_cast<int64_t>(kColumns - 1) * hop;
  if (next_end_ < wanted_from) next_end_ += (wanted_from - next_end_ + hop - 1) / hop * hop;
  bool added_column = false;
  for (; next_end_ <= added; next_end_ += hop) {
    if (!audio.copy(next_end_, samples_)) continue;  // overwritten meanwhile
    add(samples_, tone_hz);
    added_column = true;
  }
  return added_column;
}

void Waterfall::add(std::span<const float> samples, double tone_hz) {
  spectrum_.analyse(samples);
  const std::span<const float> db = spectrum_.bin_db().first(kShownBins);

  std::copy(db.begin(), db.end(), sorted_.begin());
  const auto middle = sorted_.begin() + static_cast<ptrdiff_t>(kShownBins / 2);
  std::nth_element(sorted_.begin(), middle, sorted_.end());
  floor_db_ = columns_ == 0 ? *middle : floor_db_ + (*middle - floor_db_) * kFloorFollow;

  newest_ = (newest_ + 1) % kColumns;
  columns_ = std::min(columns_ + 1, kColumns);
  const float bottom_db = floor_db_ - kFloorMarginDb;
  for (size_t k = 0; k < kShownBins; ++k) {
    const float shade = (db[k] - bottom_db) * 255.0f / kSpanDb;
    shades_[k * kColumns + newest_] = static_cast<uint8_t>(std::clamp(shade, 0.0f, 255.0f));
  }

  levels_[level_next_] = static_cast<float>(
      spectrum_.band_db(tone_hz - kDetectorHalfBandHz, tone_hz + kDetectorHalfBandHz));
  level_next_ = (level_next_ + 1) % levels_.size();
}

double Waterfall::level_db() const { return *std::max_element(levels_.begin(), levels_.end()); }

WaterfallMarks Waterfall::marks(int height, double tone_hz) const {
  const FrequencyAxis frequencies = axis(height);
  return {frequencies.row_of(tone_hz), frequencies.row_of(tone_hz + kDetectorHalfBandHz),
          frequencies.row_of(tone_hz - kDetectorHalfBandHz),
          static_cast<int>(std::lround(level_db()))};
}

uint8_t Waterfall::shade(size_t age, size_t bin) const {
  if (age >= columns_) return 0;
  return shades_[bin * kColumns + (newest_ + kColumns - age) % kColumns];
}

void Waterfall::draw(std::span<uint32_t> pixels, int pitch, int width, int height,
                     const WaterfallMarks& marks, const BiosFont& font) const {
  const int fall_width = std::clamp(width - kMeterWidth, 0, kMaxFallWidth);
  const auto bins = static_cast<int>(kShownBins);
  const std::array<uint32_t, 256>& colours = palette();
  // The column each x shows (kColumns: none yet), worked out once.
  std::array<uint8_t, kMaxFallWidth> slot_at{};
  const size_t oldest = (newest_ + 1) % kColumns;
  for (int x = 0; x < fall_width; ++x) {
    const size_t place = static_cast<size_t>(x) * kColumns / static_cast<size_t>(fall_width);
    slot_at[static_cast<size_t>(x)] =
        static_cast<uint8_t>(place < kColumns - columns_ ? kColumns : (oldest + place) % kColumns);
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* row = &pixels[static_cast<size_t>(y * pitch)];
    // The bins this row shows: the strongest of them where rows are fewer than bins.
    const int from_bottom = height - 1 - y;
    const int first_bin = from_bottom * bins / height;
    const int end_bin = std::max(first_bin + 1, (from_bottom + 1) * bins / height);
    // Each column's strongest of them, the oldest first, then spread over the width.
    std::array<uint8_t, kColumns + 1> strongest{};  // and black for none
    for (int bin = first_bin; bin < end_bin; ++bin) {
      const uint8_t* shades = &shades_[static_cast<size_t>(bin) * kColumns];
      for (size_t slot = 0; slot < kColumns; ++slot) {
        strongest[slot] = std::max(strongest[slot], shades[slot]);
      }
    }
    for (int x = 0; x < fall_width; ++x) {
      row[x] = colours[strongest[slot_at[static_cast<size_t>(x)]]];
    }
    if (y == marks.tone_row) {
      std::fill_n(row, fall_width, kToneColour);
    } else if (y == marks.band_top_row || y == marks.band_bottom_row) {
      for (int x = 0; x < fall_width; x += 4) row[x] = kBandColour;
    }
  }
  if (width >= kMeterWidth) {
    draw_meter(pixels.subspan(static_cast<size_t>(fall_width)), pitch, height, marks, font);
  }
}

void Waterfall::draw_meter(std::span<uint32_t> pixels, int pitch, int height,
                           const WaterfallMarks& marks, const BiosFont& font) const {
  for (int y = 0; y < height; ++y) {
    std::fill_n(&pixels[static_cast<size_t>(y * pitch)], kMeterWidth, kMeterBackground);
  }
  // The figure: "-23 dB".
  std::array<char, 8> figure{};
  size_t length = 0;
  int level = std::clamp(marks.level_db, -999, 999);
  if (level < 0) figure[length++] = '-';
  level = std::abs(level);
  if (level >= 100) figure[length++] = static_cast<char>('0' + level / 100);
  if (level >= 10) figure[length++] = static_cast<char>('0' + level / 10 % 10);
  figure[length++] = static_cast<char>('0' + level % 10);
  for (const char c : {' ', 'd', 'B'}) figure[length++] = c;
  const int figure_left = (kMeterWidth - static_cast<int>(length) * 8) / 2;
  for (int line = 0; line < BiosFont::kHeight && kFigureTop + line < height; ++line) {
    uint32_t* row = &pixels[static_cast<size_t>((kFigureTop + line) * pitch)];
    for (size_t i = 0; i < length; ++i) {
      const uint8_t bits = font.glyph(static_cast<uint8_t>(figure[i]))[line];
      for (int bit = 0; bit < 8; ++bit) {
        if (bits & (0x80 >> bit)) row[figure_left + static_cast<int>(i) * 8 + bit] = kFigureColour;
      }
    }
  }
  // The bar: kBarLowDb at the bottom, full scale at the top, a tick every 10 dB.
  const int bar_bottom = height - kBarBottomMargin;
  const int bar_height = bar_bottom - kBarTop;
  if (bar_height <= 0) return;
  const auto row_of_db = [&](int db) {
    return bar_bottom - std::clamp(db - kBarLowDb, 0, -kBarLowDb) * bar_height / -kBarLowDb;
  };
  for (int db = kBarLowDb; db <= 0; db += 10) {
    std::fill_n(&pixels[static_cast<size_t>(row_of_db(db) * pitch + kTickLeft)], 6, kScaleColour);
  }
  for (int y = row_of_db(marks.level_db); y < bar_bottom; ++y) {
    std::fill_n(&pixels[static_cast<size_t>(y * pitch + kBarLeft)], kBarWidth, kBarColour);
  }
}

}  // namespace torvak
