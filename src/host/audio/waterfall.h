// The received audio's spectrum over the last seconds as a waterfall: one column of
// colours every 64 ms (1024-point spectra, half overlapping), the lowest frequency at
// the bottom and half the detector's rate at the top, the newest column on the right.
// Colours follow each bin's level above the noise floor (the median bin, followed
// slowly), so that the picture reads the same on any sound card's level. Beside it, the
// signal's level in the detector's band, in dB against full scale, as a bar and a
// figure.
//
// The window's thread's: it reads the detector's recent audio and draws into any
// 32-bit XRGB picture; drawing allocates nothing and does no floating point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/recent_audio.h"
#include "host/audio/fft_levels.h"
#include "platform/bios_font.h"

namespace torvak {

// The detector's band, as the waterfall marks it: its 6 dB points either side of the
// tone.
inline constexpr double kDetectorHalfBandHz = 68;
// A wheel notch moves the tone this far.
inline constexpr double kToneStepHz = 10;

// The frequency axis of a waterfall `height` rows high, 0 Hz at the bottom edge and
// `top_hz` at the top one (row 0).
struct FrequencyAxis {
  int height = 0;
  double top_hz = 0;
  // The tone a click on row `y` sets: the row's middle in whole Hz, within the tones
  // the detector takes.
  double tone_at(int y) const;
  // The row showing `hz` (clamped to the picture).
  int row_of(double hz) const;
};

// The tone after `notches` of the wheel (+: up), within the tones the detector takes.
double tone_after_wheel(double tone_hz, int notches);

// What the waterfall marks, worked out before drawing.
struct WaterfallMarks {
  int tone_row = 0;
  int band_top_row = 0;
  int band_bottom_row = 0;
  int level_db = 0;  // the signal's level, whole dB
};

class Waterfall {
 public:
  static constexpr size_t kHopSamples = Spectrum::kPoints / 2;
  static constexpr size_t kColumns = 128;  // 8.2 s at 8000 Hz
  static constexpr size_t kShownBins = Spectrum::kPoints / 2;
  // Colours span this many dB above the noise floor.
  static constexpr float kSpanDb = 60;
  // The level bar's range.
  static constexpr int kBarLowDb = -100;
  // Right of the waterfall: the level bar and its figure.
  static constexpr int kMeterWidth = 56;
  // Wider waterfalls are cut to this.
  static constexpr int kMaxFallWidth = 1024;

  explicit Waterfall(int sample_rate);

  // Columns for what `audio` has added since the last call (the newest kColumns at
  // most); true when there is one.
  bool update(const RecentAudio& audio, double tone_hz);
  // One column from `samples` (Spectrum::kPoints, oldest first); the level is measured
  // around `tone_hz`.
  void add(std::span<const float> samples, double tone_hz);

  const Spectrum& spectrum() const { return spectrum_; }
  // The signal's level around the tone: the highest of the last half second's columns
  // (a keyed signal's level while keyed).
  double level_db() const;
  FrequencyAxis axis(int height) const { return {height, spectrum_.bin_hz() * kShownBins}; }
  WaterfallMarks marks(int height, double tone_hz) const;
  // The colour index (0..255) of bin `bin` in the column `age` columns old.
  uint8_t shade(size_t age, size_t bin) const;
  static uint32_t colour(uint8_t shade) { return palette()[shade]; }

  // The meter and the waterfall into `pixels` (XRGB, `pitch` pixels a row), `width` x
  // `height` of them; the level's figure in `font`.
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height,
            const WaterfallMarks& marks, const BiosFont& font) const;

 private:
  static const std::array<uint32_t, 256>& palette();
  void draw_meter(std::span<uint32_t> pixels, int pitch, int height, const WaterfallMarks& marks,
                  const BiosFont& font) const;

  Spectrum spectrum_;
  std::vector<float> samples_;   // one spectrum's worth
  std::vector<float> sorted_;    // for the median
  std::vector<uint8_t> shades_;  // kShownBins rows of kColumns: a ring of columns
  size_t newest_ = 0;
  size_t columns_ = 0;  // held so far, up to kColumns
  int64_t next_end_ = static_cast<int64_t>(Spectrum::kPoints);
  float floor_db_ = Spectrum::kFloorDb;
  std::array<float, 8> levels_{};  // the last columns' levels around the tone
  size_t level_next_ = 0;
};

}  // namespace torvak
