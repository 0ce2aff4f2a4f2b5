// SPDX-License-Identifier: GPL-3.0-or-later
// The received audio's spectrum over the last half minute as a waterfall, the way
// radio programs show it: frequency across (0 Hz at the left, half the detector's rate
// at the right, a scale in Hz above), time downwards (the newest row at the top, one row
// every 64 ms: 1024-point spectra, half overlapping). Below it a line of figures: the
// receive tone, the wheel's step, the signal's level in the detector's band, and that the
// sound file has ended once it has.
//
// Colours follow the signal and the noise: each row spans from its noise floor (a low
// percentile of its bins, followed slowly) to the recent peak, at least kMinSpanDb and at
// most kMaxSpanDb wide; so the same picture comes from any sound card's level, noise
// shows as dark speckle under a signal, and a clean recording does not paint its faint
// sidelobes bright.
//
// The window's thread's: it reads the detector's recent audio and draws into any
// 32-bit XRGB picture; drawing allocates nothing and does no floating point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/fft_levels.h"
#include "host/audio/frequency_scale.h"
#include "host/audio/recent_audio.h"
#include "platform/bios_font.h"

namespace torvak {

// The detector's band, as the waterfall marks it: its 6 dB points either side of the
// tone.
inline constexpr double kDetectorHalfBandHz = 68;

// What the waterfall shows beside the spectra, worked out before drawing.
struct WaterfallMarks {
  int tone_hz = 0;   // whole Hz
  int level_db = 0;  // the signal's level, whole dB
  bool file_ended = false;
};

class Waterfall {
 public:
  static constexpr size_t kHopSamples = Spectrum::kPoints / 2;
  static constexpr size_t kRows = 512;  // 33 s at 8000 Hz
  static constexpr size_t kShownBins = Spectrum::kPoints / 2;
  static constexpr float kMinSpanDb = 25;
  static constexpr float kMaxSpanDb = 60;
  // The floor is a low percentile of the bins, less a margin, so that noise stays
  // visible above black.
  static constexpr size_t kFloorPercent = 20;
  static constexpr float kFloorMarginDb = 3;
  // The peak held falls this much a row (about 8 dB a second).
  static constexpr float kPeakFallDb = 0.5f;
  // Strips above and below the spectra.
  static constexpr int kScaleHeight = 20;
  static constexpr int kReadoutHeight = 20;
  // Wider waterfalls are cut to this.
  static constexpr int kMaxWidth = 2048;

  explicit Waterfall(int sample_rate);

  // Rows for what `audio` has added since the last call (the newest kRows at most);
  // true when there is one.
  bool update(const RecentAudio& audio, double tone_hz);
  // One row from `samples` (Spectrum::kPoints, oldest first); the level is measured
  // around `tone_hz`.
  void add(std::span<const float> samples, double tone_hz);
  // A row of nothing (time going on after the sound has ended).
  void add_silence();

  const Spectrum& spectrum() const { return spectrum_; }
  // The signal's level around the tone: the highest of the last half second's rows
  // (a keyed signal's level while keyed).
  double level_db() const;
  FrequencyAxis axis(int width) const { return {width, top_hz_}; }
  WaterfallMarks marks(double tone_hz, bool file_ended) const;
  // The colour range of the newest row, in dB.
  float bottom_db() const { return bottom_db_; }
  float top_db() const { return top_db_; }
  // The colour index (0..255) of bin `bin` in the row `age` rows old.
  uint8_t shade(size_t age, size_t bin) const;
  static uint32_t colour(uint8_t shade) { return palette()[shade]; }

  // The scale, the spectra and the figures into `pixels` (XRGB, `pitch` pixels a row),
  // `width` x `height` of them, the text in `font`.
  void draw(std::span<uint32_t> pixels, int pitch, int width, int height,
            const WaterfallMarks& marks, const BiosFont& font) const;
  // Where the spectra are drawn in a picture `height` rows high.
  static int fall_top() { return kScaleHeight; }
  static int fall_height(int height) {
    return height > kScaleHeight + kReadoutHeight ? height - kScaleHeight - kReadoutHeight : 0;
  }

 private:
  static const std::array<uint32_t, 256>& palette();
  void draw_scale(std::span<uint32_t> pixels, int pitch, int width, const WaterfallMarks& marks,
                  const BiosFont& font) const;
  void draw_readout(std::span<uint32_t> pixels, int pitch, int width, const WaterfallMarks& marks,
                    const BiosFont& font) const;
  void push_row(std::span<const float> db);

  Spectrum spectrum_;
  int top_hz_;                   // half the rate: the highest bin shown
  std::vector<float> samples_;   // one spectrum's worth
  std::vector<float> sorted_;    // for the floor's percentile
  std::vector<uint8_t> shades_;  // kRows rows of kShownBins: a ring of rows
  size_t newest_ = 0;
  size_t rows_ = 0;  // held so far, up to kRows
  int64_t next_end_ = static_cast<int64_t>(Spectrum::kPoints);
  float floor_db_ = Spectrum::kFloorDb;
  float peak_db_ = Spectrum::kFloorDb;
  float bottom_db_ = Spectrum::kFloorDb;
  float top_db_ = Spectrum::kFloorDb + kMinSpanDb;
  std::array<float, 8> levels_{};  // the last rows' levels around the tone
  size_t level_next_ = 0;
};

}  // namespace torvak
