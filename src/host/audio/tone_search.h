// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic tuning: where in the received band the Hell signal is, and whether it is
// there at all. A tone keyed on and off has a line at its carrier (the keying's mean),
// stronger than any of its keying's sidebands; FSK Hell has one at each of its tones
// (the unkeyed one's, sounding most of the time, the stronger). The search looks for
// that line in a smoothed power spectrum of the audio: spectra 64 half-dots long (4 Hz
// bins at Feld-Hell's speed), half overlapping, their mean since the start and then
// over the last second.
//
//   - A line stands clear when noise alone would reach it about once an hour over the
//     window (against the noise floor: the level a fifth of the bins within 500 Hz
//     stay below), and is the strongest of all within 100 Hz of itself (so a
//     neighbour's keying sidebands reaching into the window are not taken for one).
//   - Until it holds a signal, the search takes the strongest line standing clear
//     within kSearchHz (150 Hz) of the set tone, or within 20 Hz of it when the tone was set
//     on a signal (a click on its trace).
//   - Holding a signal, it looks only within 20 Hz of the tone it follows (a drift
//     of a few Hz a second stays in view; a neighbour 200 Hz away, however strong,
//     never is) and moves there. The signal counts as gone while the line's last
//     quarter second is 13 dB below its level (it has stopped, or the deepest of
//     fades); the search lets go once the line has not stood clear for 4 s (a fade is
//     shorter), and returns to the set tone.
//
// Off, it does the same at the set tone without moving. The times scale with the
// half-dot (a Slow Hell spectrum is 2 s long), the widths with the keying's speed. The
// noise floor, as a variance per sample, is what the detector takes as the noise.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "host/audio/fft_levels.h"

namespace torvak {

class ToneSearch {
 public:
  // The window searched either side of the set tone.
  static constexpr double kSearchHz = 150;

  // A keying of `half_dots_per_second`; FSK's tones `shift_hz` apart (0: one tone).
  // Listens at `tone_hz` to begin with; `follow`: moves with the signal.
  ToneSearch(int sample_rate, double half_dots_per_second, double shift_hz, double tone_hz,
             bool follow);

  // The operator's tone: listened to from now on, and the window's middle. `near`: set
  // on a signal (a click on its trace in the waterfall), which is looked for within
  // 20 Hz of it first.
  void set_tone(double tone_hz, bool near);
  // Carries on from where `earlier` (a search for another speed) was.
  void take_over(const ToneSearch& earlier);
  // The next samples of the audio; the tone moves at the end of each spectrum.
  void add(std::span<const float> samples);
  // The samples up to the end of the next spectrum.
  size_t samples_to_next() const { return samples_.size() - filled_; }

  double tone_hz() const { return tone_hz_; }
  // Whether a signal is heard at the tone: one is held and has not just gone (noise
  // alone, or a neighbour's sidebands and the filter's sidelobes, are no signal).
  bool hears_signal() const { return holding_ && !gone_; }
  // The noise's variance per sample near the tone (the band's floor).
  double noise_variance() const { return noise_variance_; }

 private:
  void analyse();
  // A line's score at a fractional bin of `power`: its power, FSK's two tones together.
  double score_of(const std::vector<double>& power, double bin) const;
  // The bins whose centres lie within [low, high], as [first, end).
  std::pair<size_t, size_t> bins_within(double low, double high) const;
  // The bin with the highest score among those.
  size_t strongest(double low, double high) const;
  // Whether the line at `bin` stands `deviations` clear of the floor and is the
  // strongest within its own band.
  bool stands_clear(size_t bin, double deviations) const;
  // The line's frequency, between the bin and its neighbours.
  double peak_hz(size_t bin) const;
  double bin_of(double hz) const { return hz / spectrum_->bin_hz(); }

  std::unique_ptr<Spectrum> spectrum_;  // (movable)
  size_t hop_;
  bool follow_;
  double shift_bins_ = 0;  // FSK: the tones' distance; 0: one tone
  double own_band_bins_ = 0;
  double follow_bins_ = 0;
  double search_bins_ = 0;
  double floor_bins_ = 0;
  double smoothing_ = 0;  // a spectrum's weight in the mean once it is long enough
  double recent_smoothing_ = 0;
  double held_smoothing_ = 0;
  double hold_spectra_ = 0;

  std::vector<float> samples_;  // the next spectrum's
  size_t filled_ = 0;
  std::vector<double> mean_;    // each bin's power, smoothed
  std::vector<double> recent_;  // ... over the last quarter second
  std::vector<double> scores_;  // each bin's as a line: FSK's two tones together
  std::vector<double> sorted_;  // scratch for the floor
  double spectra_ = 0;
  double effective_spectra_ = 1;  // as many independent spectra as the mean is worth
  double noise_floor_ = 0;
  double noise_variance_ = 0;
  double set_hz_;
  double tone_hz_;
  bool holding_ = false;
  bool near_ = false;      // the tone was set on a signal
  bool gone_ = false;      // the line followed has just gone
  double held_level_ = 0;  // its recent score while it was there
  double unclear_spectra_ = 0;
};

}  // namespace torvak
