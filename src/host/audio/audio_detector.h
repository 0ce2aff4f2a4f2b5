// SPDX-License-Identifier: GPL-3.0-or-later
// A detector that listens to audio: received sound (a sound file, or a capture
// device) filtered for the tone, its strength shown on the printer port's status pins
// as the on/off detector and the pulse-width converter show a signal
// (host/common/detector_pins.h).
//
// The audio path runs ahead on a thread of its own (a file) or on the capture
// callback, and lays the strengths out on the emulated clock (StrengthTimeline); the
// status read in the tick handler only looks them up. A file plays on the station's
// clock, starting a quarter second after the station first reads the detector;
// captured audio is shown a fixed latency after it was captured. A speed error is
// taken out by stretching the audio's time (--rx-ppm), by a set amount or by the
// slant meter's reading once it is steady.
//
// The band-pass and the slant meter follow the station's own half-dot, `resolution`
// ticks of counter 0 as the program has set it; until a station run has set it they
// work at the half-dots a second the settings expect.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/audio/recent_audio.h"
#include "host/audio/resampler.h"
#include "host/audio/slant_meter.h"
#include "host/audio/sound_file.h"
#include "host/audio/strength_timeline.h"
#include "host/audio/tone_detector.h"
#include "host/common/detector_pins.h"
#include "platform/pc.h"

namespace torvak {

struct DetectorSettings {
  double tone_hz = 1000;  // with two tones, the middle between them
  double ppm = 0;         // the received keying runs this much fast; taken out
  bool ppm_auto = false;  // take out the slant meter's steady reading instead
  double shift_hz = 0;    // 0: a tone keyed on and off; else two tones (FSK Hell)
  double half_dots_per_second = kFeldHalfDotsPerSecond;
  int16_t resolution = 2;  // the station's half-dot is this many ticks
  bool afc = true;         // tune to the signal automatically (--afc)
};

class AudioDetector final : public LptDevice {
 public:
  // A file starts playing this long after the station first reads the detector, so
  // that the audio path has laid out its beginning by then.
  static constexpr int64_t kFileStartCycles = kTimerInputHz / 4;

  static std::unique_ptr<AudioDetector> from_file(std::unique_ptr<SoundFile> file,
                                                  const DetectorSettings& settings);
  // Audio captured at `rate`, shown `latency_cycles` after it was captured (longer
  // when the station's keying turns out slower than expected: the band-pass's delay
  // grows with the half-dot).
  static std::unique_ptr<AudioDetector> for_capture(int rate, int64_t latency_cycles,
                                                    const DetectorSettings& settings);
  ~AudioDetector() override;

  // The station's tick rate, for the slant meter, is read from `pc` at status reads.
  void watch_ticks(const Pc& pc) { pc_ = &pc; }

  // ---- The program's thread ------------------------------------------------------
  void data_written(int64_t cycles, uint8_t value) override;
  uint8_t status(int64_t cycles) override;
  bool needs_real_time() const override { return false; }
  float strength(int64_t cycles) const { return timeline_.at(cycles); }

  // ---- The audio path (one thread) -----------------------------------------------
  // A file: lays out the strengths up to `cycles` (nothing before the station first
  // listened). False once the whole file is laid out.
  bool pump(int64_t cycles);
  // Capture: `samples` (at the capture rate) arrived at `arrival_cycles`; the newest
  // was captured about then.
  void capture(std::span<const float> samples, int64_t arrival_cycles);
  // The rate the audio is brought to before detection.
  int rate() const { return rate_; }

  // ---- Any thread ----------------------------------------------------------------
  // The time up to which strengths are laid out.
  int64_t laid_out_until() const { return timeline_.written_until(); }
  // The slant meter's steady reading: the received keying's speed against the
  // station's own, in ppm (+: faster), as received (before any correction): the
  // value --rx-ppm takes to draw it upright.
  std::optional<double> slant_ppm() const { return meter_.ppm(); }
  // The correction in force (ppm).
  double applied_ppm() const { return applied_ppm_.load(std::memory_order_relaxed); }
  // The tone set (--tone, a click on the waterfall); a new one is listened to from the
  // audio path's next block, and the automatic tuning follows the signal from there.
  double tone_hz() const { return tone_hz_.load(std::memory_order_relaxed); }
  // The followed tone is the new one at once, so that a click shows where it tuned.
  void set_tone_hz(double hz) {
    tone_hz_.store(hz, std::memory_order_relaxed);
    followed_hz_.store(hz, std::memory_order_relaxed);
  }
  // The tone the detector listens on as of the audio laid out last: the set tone, or
  // where the automatic tuning has found the signal (for FSK, the middle between the
  // tones). For the window's title and the waterfall's mark.
  double followed_tone_hz() const { return followed_hz_.load(std::memory_order_relaxed); }
  // The newest audio heard, at the detector's rate, for one reader.
  const RecentAudio& recent_audio() const { return recent_; }
  // A file: all of it has been heard (the recent audio grows no more).
  bool file_ended() const { return file_ended_.load(std::memory_order_acquire); }

 private:
  AudioDetector(int input_rate, Resampler::Quality quality, const DetectorSettings& settings);
  // `heard`: audio of the input; the silence that carries its end through the detector's
  // delay is no sound to show.
  void lay_out(std::span<const float> audio, bool heard = true);
  void apply_ppm(double ppm);
  double time_of(int64_t strength_index) const;
  void listen(int64_t cycles);
  void follow_station(uint32_t divisor);
  // The latency beyond the detector's own delay: the capture's buffers and jitter.
  int64_t slack_cycles() const;

  // The audio path's.
  int rate_;
  double cycles_per_sample_;
  double centring_cycles_;
  int16_t resolution_;
  std::unique_ptr<SoundFile> file_;
  Resampler resampler_;
  ToneDetector tone_;
  SlantMeter meter_;
  bool ppm_auto_;
  std::vector<float> input_;      // one block at the input rate
  std::vector<float> resampled_;  // ... at the detector's rate
  std::vector<float> strengths_;
  int64_t produced_ = 0;  // strengths made so far
  int64_t input_count_ = 0;
  double input_rate_;
  // Strength m is shown at segment_cycles_ + (m - segment_start_) x cycles_per_strength_.
  int64_t segment_start_ = 0;
  double segment_cycles_ = 0;
  double cycles_per_strength_ = 0;
  float held_ = 0;  // the newest strength, held until the next
  bool ended_ = false;
  int64_t tail_left_ = -1;  // a file's end: silence still to lay out; -1: not at the end
  int64_t latency_cycles_ = 0;
  int64_t latency_delay_ = 0;  // the band-pass's delay (samples) the latency was set for
  // Capture: drift from the arrivals allowed before a new start, half the latency's slack.
  int64_t resync_cycles_ = 0;
  uint32_t divisor_used_ = 0;
  bool afc_;
  double tone_used_hz_;

  StrengthTimeline timeline_;
  RecentAudio recent_;  // written by the audio path
  std::atomic<double> tone_hz_;
  std::atomic<double> followed_hz_;
  std::atomic<double> applied_ppm_{0};
  std::atomic<bool> file_ended_{false};
  std::atomic<int64_t> origin_{-1};   // a file's start on the emulated clock; -1: not yet
  std::atomic<uint32_t> divisor_{0};  // counter 0's, as last seen at a status read

  // The program's thread's.
  DetectorPins pins_;
  const Pc* pc_ = nullptr;
  uint32_t divisor_seen_ = 0;
  bool listening_ = false;
};

}  // namespace torvak
