// SPDX-License-Identifier: GPL-3.0-or-later
// The strength of a Hell keying in audio: the envelope of a filter matched to the
// keying, at the tone the signal is found on, scaled by the signal's own level.
//
//   - Tuning (host/audio/tone_search.h): the audio's spectrum finds the signal within
//     150 Hz of the set tone and follows it; the filter listens there. The search
//     looks ahead: the filter hears the audio 96 half-dots (0.4 s) after it, so that a
//     signal found is heard on its own tone from nearly its first half-dot.
//   - The filter: the tone mixed down to 0 Hz, a running mean one dot (two half-dots,
//     a glyph's shortest element) long, then one a half-dot long. Against a transmitter's
//     shaped dot it is within 0.2 dB of the matched filter, and its response is 6 dB
//     down 68 Hz from the tone, 29 dB down 200 Hz away (a neighbour's), 22 dB at 150 Hz.
//   - The level (host/audio/keying_levels.h): the level a keyed dot reaches, learnt
//     from the moments judged keyed over 32 half-dots either side of the moment shown
//     (at least an eighth of a second: short against CCIR fading's 0.5 to 1 Hz), and
//     the noise floor beside the signal.
//   - The grey: the envelope less what noise alone reads, times level / (level^2 +
//     noise). A tone at its level reads 1 where it stands clear of the noise, and less
//     as it sinks into it: in a fade the gain does not raise the noise with the signal
//     (the weighting that keeps the most of a faded picture), and the grey stays linear
//     in the envelope, soft where the signal is.
//   - Shown only while the search holds a signal at the tone: noise alone, or a
//     neighbour's sidebands heard through the filter, draw nothing.
//
// The strength is the grey on the station's two detectors' scales: half the level at
// 0.5 (the on/off detector's threshold: a run's edges where they were sent), the level
// at kLevelStrength (the pulse-width converter's 255 at the default ad_offset), linear
// between 0 and the half and between the half and the level.
//
// FSK Hell (two tones) has a filter on each; what each hears of the other tone is taken
// out, and the grey compares them. Every length is given for Feld-Hell and scales with
// the half-dot.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/hell_mode.h"
#include "host/audio/keying_levels.h"
#include "host/audio/tone_search.h"

namespace torvak {

// The lowest rate every received audio stream is brought to before detection.
inline constexpr int kDetectorRateHz = 8000;

// The strength of a tone at its level: the pulse-width converter's full scale at the
// station's default ad_offset (110), a pulse of 100 + 300 x strength = 110 + 255 timer
// counts.
inline constexpr double kLevelStrength = 265.0 / 300.0;

// The rate that gives a half-dot of `half_dots_per_second` at least ten samples: 8000,
// or a multiple of it.
int detector_rate_for(double half_dots_per_second);

struct Keying {
  double tone_hz = 1000;
  double half_dots_per_second = kFeldHalfDotsPerSecond;
  double shift_hz = 0;  // 0: one tone keyed on and off; else FSK, the lower tone keyed
};

class ToneDetector {
 public:
  // `follow`: tunes to the signal automatically (else listens at the set tone only).
  ToneDetector(int sample_rate, const Keying& keying, bool follow = true);

  // The operator's tone: listened to from the next sample on, and followed from there
  // as a signal found there.
  void set_tone(double tone_hz);
  // Takes over where `earlier` (a detector for another speed) was tuned.
  void tune_as(const ToneDetector& earlier);

  // One strength (0..1) for each sample of `in`, into `out` (at least as
  // long). Strength n stands for the audio delay_samples() before sample n.
  void process(std::span<const float> in, std::span<float> out);
  int delay_samples() const { return delay_samples_at(rate_, keying_.half_dots_per_second); }
  static int delay_samples_at(int sample_rate, double half_dots_per_second);
  // The set tone, speed and shift.
  const Keying& keying() const { return keying_; }
  // The tone the filter listens on now.
  double followed_tone_hz() const { return search_.tone_hz(); }

 private:
  // A running mean of complex values.
  struct RunningMean {
    explicit RunningMean(size_t length)
        : values(length), share(1.0 / static_cast<double>(length)) {}
    std::complex<double> add(std::complex<double> value) {
      sum += value - values[next];
      values[next] = value;
      next = next + 1 == values.size() ? 0 : next + 1;
      return {sum.real() * share, sum.imag() * share};
    }
    void resum();
    std::vector<std::complex<double>> values;
    double share;  // of each value in the mean
    size_t next = 0;
    std::complex<double> sum{};
  };
  // One tone: mixed down to 0 Hz and through the filter.
  struct Channel {
    Channel(int rate, double tone_hz, size_t dot, size_t half_dot, size_t peak,
            size_t peak_smoothing);
    void tune(int rate, double tone_hz);
    // The envelope through the filter, and its square through the peak's mean.
    double envelope(double x, double& peak_square);
    void resum();
    std::complex<double> oscillator{1.0, 0.0};
    std::complex<double> rotation;
    RunningMean dot;
    RunningMean half_dot;
    RunningMean peak;  // the level's
    RunningMean peak_smoothing;
  };
  // A delay line of `length` samples.
  struct Delay {
    explicit Delay(size_t length) : values(length) {}
    double pass(double value);
    std::vector<double> values;
    size_t next = 0;
  };
  void retune();
  void run(std::span<const float> in, std::span<float> out);
  // The grey (0..1) for the envelopes in the middle of the level's window, and its
  // scale from the levels learnt.
  double shade(double keyed, double unkeyed) const;
  void follow_levels();
  // FSK: what each filter hears of the other tone taken out of both envelopes.
  static void apart(double& keyed, double& unkeyed, double crosstalk);

  int rate_;
  Keying keying_;
  ToneSearch search_;
  double tuned_hz_;                // where the channels listen
  Delay ahead_;                    // the audio, while the search looks ahead
  std::vector<Channel> channels_;  // the keyed tone, and FSK's unkeyed one
  std::vector<Delay> middle_;      // each channel's envelope, while the decision looks ahead
  double crosstalk_;               // what each FSK filter hears of the other tone
  KeyingLevels levels_;
  size_t step_;  // samples between steps of the decision's learning
  size_t until_step_;
  double noise_scale_;            // the envelope's noise power for a variance of 1 per sample
  double peak_noise_scale_;       // ... through the peak's mean
  double gains_[2] = {0, 0};      // each tone's envelope to its grey
  double step_peak_[2] = {0, 0};  // each envelope's highest since the last step
  double last_peak_[2] = {0, 0};  // ... in the step before
  double last_step_[2] = {0, 0};  // each envelope at the last step
  double noise_mean_ = 0;         // what noise alone reads
  int64_t samples_ = 0;           // heard so far
  int64_t heard_until_ = 0;       // a signal of its own is at the tone until this sample
  double presence_ = 0;           // 1 while it is shown
  double presence_step_;
  size_t until_resum_;
};

}  // namespace torvak
