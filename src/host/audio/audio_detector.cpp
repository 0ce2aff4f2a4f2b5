// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/audio_detector.h"

#include <algorithm>
#include <cmath>

namespace torvak {

namespace {

// The band-pass is made anew for the station's half-dot only when it is this much off
// the one it has: every speed that rounds to its lengths is served as it is.
constexpr double kRetuneShare = 0.01;

}  // namespace

AudioDetector::AudioDetector(int input_rate, Resampler::Quality quality,
                             const DetectorSettings& settings)
    : rate_(detector_rate_for(settings.half_dots_per_second)),
      cycles_per_sample_(static_cast<double>(kTimerInputHz) / rate_),
      // A slot holds the strength nearest its middle: each strength is laid out from
      // half a sample before its time, and a slot takes the one in force half a slot
      // into it.
      centring_cycles_(cycles_per_sample_ / 2 +
                       static_cast<double>(StrengthTimeline::kSlotCycles) / 2),
      resolution_(settings.resolution),
      resampler_(input_rate, rate_, quality),
      tone_(rate_, Keying{settings.tone_hz, settings.half_dots_per_second, settings.shift_hz},
            settings.afc),
      ppm_auto_(settings.ppm_auto),
      input_(SoundFile::kBlockFrames),
      resampled_(resampler_.max_output(SoundFile::kBlockFrames)),
      strengths_(resampled_.size()),
      input_rate_(input_rate),
      afc_(settings.afc),
      tone_used_hz_(settings.tone_hz),
      tone_hz_(settings.tone_hz),
      followed_hz_(settings.tone_hz) {
  // Strength m stands for the audio m - delay; the audio's first sample is shown at
  // the segment's start.
  segment_start_ = tone_.delay_samples();
  apply_ppm(settings.ppm_auto ? 0.0 : settings.ppm);
}

AudioDetector::~AudioDetector() = default;

std::unique_ptr<AudioDetector> AudioDetector::from_file(std::unique_ptr<SoundFile> file,
                                                        const DetectorSettings& settings) {
  std::unique_ptr<AudioDetector> detector(
      new AudioDetector(file->sample_rate(), Resampler::Quality::kHigh, settings));
  detector->file_ = std::move(file);
  return detector;
}

std::unique_ptr<AudioDetector> AudioDetector::for_capture(int rate, int64_t latency_cycles,
                                                          const DetectorSettings& settings) {
  // Medium quality: soxr holds back less audio, and the latency stays short.
  std::unique_ptr<AudioDetector> detector(
      new AudioDetector(rate, Resampler::Quality::kMedium, settings));
  detector->latency_cycles_ = latency_cycles;
  detector->latency_delay_ = detector->tone_.delay_samples();
  detector->resync_cycles_ = detector->slack_cycles() / 2;
  return detector;
}

int64_t AudioDetector::slack_cycles() const {
  return latency_cycles_ - std::llround(static_cast<double>(latency_delay_) * cycles_per_sample_);
}

// ---- The program's thread --------------------------------------------------------

void AudioDetector::listen(int64_t cycles) {
  if (pc_ != nullptr) {
    const uint32_t divisor = pc_->counter0_divisor();
    if (divisor != divisor_seen_) {
      divisor_seen_ = divisor;
      divisor_.store(divisor, std::memory_order_relaxed);
    }
  }
  if (!listening_) {
    listening_ = true;
    origin_.store(cycles + kFileStartCycles, std::memory_order_release);
  }
}

void AudioDetector::data_written(int64_t cycles, uint8_t value) {
  pins_.data_written(cycles, value, [this](int64_t at) {
    listen(at);
    return static_cast<double>(strength(at));
  });
}

uint8_t AudioDetector::status(int64_t cycles) {
  listen(cycles);
  return pins_.status(cycles, [this](int64_t at) { return static_cast<double>(strength(at)); });
}

// ---- The audio path --------------------------------------------------------------

double AudioDetector::time_of(int64_t strength_index) const {
  return segment_cycles_ +
         static_cast<double>(strength_index - segment_start_) * cycles_per_strength_;
}

void AudioDetector::apply_ppm(double ppm) {
  // A new segment from the next strength on, continuing where the old one was.
  const double now = time_of(produced_);
  segment_start_ = std::max(produced_, segment_start_);
  segment_cycles_ = produced_ >= segment_start_ ? now : segment_cycles_;
  cycles_per_strength_ = cycles_per_sample_ * (1.0 + ppm * 1e-6);
  applied_ppm_.store(ppm, std::memory_order_relaxed);
}

// The station's half-dot as counter 0 now gives it: the slant meter measures against
// it, and the band-pass is made for it when it is a different speed.
void AudioDetector::follow_station(uint32_t divisor) {
  if (divisor == divisor_used_) return;
  divisor_used_ = divisor;
  const int64_t half_dot_cycles = station_half_dot_cycles(divisor, resolution_);
  if (half_dot_cycles == 0) return;
  const double half_dot_s = static_cast<double>(half_dot_cycles) / kTimerInputHz;
  meter_.set_half_dot(half_dot_s);
  Keying keying = tone_.keying();
  if (std::abs(half_dot_s * keying.half_dots_per_second - 1.0) <= kRetuneShare) return;
  keying.half_dots_per_second = 1.0 / half_dot_s;
  const int old_delay = tone_.delay_samples();
  ToneDetector faster_or_slower(rate_, keying, afc_);
  faster_or_slower.tune_as(tone_);
  tone_ = std::move(faster_or_slower);
  // The strengths from here on stand for audio further back (or less far).
  segment_start_ += tone_.delay_samples() - old_delay;
  if (latency_cycles_ > 0 && tone_.delay_samples() > latency_delay_) {
    latency_cycles_ += std::llround(static_cast<double>(tone_.delay_samples() - latency_delay_) *
                                    cycles_per_sample_);
    latency_delay_ = tone_.delay_samples();
    resync_cycles_ = slack_cycles() / 2;
  }
}

void AudioDetector::lay_out(std::span<const float> audio, bool heard) {
  if (audio.empty()) return;
  follow_station(divisor_.load(std::memory_order_relaxed));
  if (heard) recent_.add(audio);
  const double tone_hz = tone_hz_.load(std::memory_order_relaxed);
  if (tone_hz != tone_used_hz_) {
    tone_used_hz_ = tone_hz;
    tone_.set_tone(tone_hz);
  }
  const std::span<float> strengths(strengths_.data(), audio.size());
  tone_.process(audio, strengths);
  followed_hz_.store(tone_.followed_tone_hz(), std::memory_order_relaxed);

  // The meter works on the audio's own clock, before any correction.
  const double first_s = static_cast<double>(produced_ - tone_.delay_samples()) / rate_;
  meter_.add(strengths, first_s, 1.0 / rate_);

  for (const float s : strengths) {
    timeline_.hold_until(time_of(produced_) - centring_cycles_, held_);
    held_ = s;
    ++produced_;
  }
  if (ppm_auto_) {
    const std::optional<double> slant = meter_.ppm();
    if (slant && *slant != applied_ppm_.load(std::memory_order_relaxed)) apply_ppm(*slant);
  }
}

bool AudioDetector::pump(int64_t cycles) {
  if (file_ == nullptr || ended_) return false;
  const int64_t origin = origin_.load(std::memory_order_acquire);
  if (origin < 0) return true;
  if (!timeline_.begun()) {
    timeline_.begin(origin);
    segment_cycles_ = static_cast<double>(origin);
  }
  while (timeline_.written_until() < cycles) {
    const size_t read = file_->read(input_);
    if (read > 0) {
      lay_out(std::span(resampled_.data(),
                        resampler_.process(std::span(input_.data(), read), resampled_)));
      continue;
    }
    // The end: what the resampler held back, then silence through the detector's delay,
    // a block at a time (laid out at once, they would run further ahead of the clock
    // than the timeline holds).
    if (tail_left_ < 0) {
      if (const size_t held_back = resampler_.flush(resampled_)) {
        lay_out(std::span(resampled_.data(), held_back));
        continue;
      }
      tail_left_ = tone_.delay_samples() + 1;
      continue;
    }
    if (tail_left_ > 0) {
      const size_t n = std::min(static_cast<size_t>(tail_left_), SoundFile::kBlockFrames);
      std::fill_n(resampled_.begin(), n, 0.0f);
      lay_out(std::span(resampled_.data(), n), false);
      tail_left_ -= static_cast<int64_t>(n);
      continue;
    }
    timeline_.hold_until(time_of(produced_), held_);
    timeline_.end();
    ended_ = true;
    file_ended_.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

void AudioDetector::capture(std::span<const float> samples, int64_t arrival_cycles) {
  if (!timeline_.begun()) {
    // The first block: its newest sample was captured about at its arrival.
    const double captured_first = static_cast<double>(arrival_cycles) -
                                  static_cast<double>(samples.size()) * kTimerInputHz / input_rate_;
    segment_cycles_ = captured_first + static_cast<double>(latency_cycles_);
    timeline_.begin(static_cast<int64_t>(segment_cycles_));
  }
  while (!samples.empty()) {
    const size_t n = std::min(samples.size(), input_.size());
    lay_out(std::span(resampled_.data(), resampler_.process(samples.first(n), resampled_)));
    samples = samples.subspan(n);
    input_count_ += static_cast<int64_t>(n);
  }
  // Where the newest sample stands on the timeline against where it should: a device
  // clock that drifts from ours, a correction in force, or a stall, moves it away; a
  // new start brings it back to the fixed latency.
  const double newest_at_rate = static_cast<double>(input_count_) * rate_ / input_rate_;
  const int64_t newest_strength =
      static_cast<int64_t>(std::llround(newest_at_rate)) + tone_.delay_samples();
  const double shown = time_of(newest_strength);
  const double wanted = static_cast<double>(arrival_cycles + latency_cycles_);
  if (std::abs(shown - wanted) > static_cast<double>(resync_cycles_)) {
    segment_cycles_ += wanted - shown;
  }
}

}  // namespace torvak
