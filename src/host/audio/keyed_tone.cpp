// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/keyed_tone.h"

#include <cmath>
#include <numbers>

#include "platform/timer_clock.h"

namespace torvak {

KeyedTone::KeyedTone(int sample_rate, double tone_hz, double shift_hz, int16_t amplitude)
    : rate_(sample_rate),
      cycles_per_sample_(static_cast<double>(kTimerInputHz) / sample_rate),
      amplitude_(amplitude),
      two_tones_(shift_hz > 0),
      keyed_step_((tone_hz - shift_hz / 2) / sample_rate),
      unkeyed_step_((tone_hz + shift_hz / 2) / sample_rate) {}

void KeyedTone::set_next_sample_time(int64_t cycles) {
  origin_ = cycles;
  next_ = 0;
}

int64_t KeyedTone::sample_time(int64_t n) const {
  return origin_ + n / rate_ * kTimerInputHz + n % rate_ * kTimerInputHz / rate_;
}

int64_t KeyedTone::next_sample_time() const { return sample_time(next_); }

int64_t KeyedTone::samples_before(int64_t cycles) const {
  const int64_t span = cycles - origin_;
  if (span <= 0) return 0;
  // Sample n plays before `cycles` while n x kTimerInputHz / rate < span.
  const int64_t total = span / kTimerInputHz * rate_ +
                        (span % kTimerInputHz * rate_ + kTimerInputHz - 1) / kTimerInputHz;
  return total > next_ ? total - next_ : 0;
}

void KeyedTone::Envelope::move(double centre_cycles, double edge_cycles, bool up) {
  const double direction = up ? 1.0 : -1.0;
  if (edge_cycles <= 0) {
    level_ += direction;
    return;
  }
  if (ramp_count_ == kMaxRamps) {
    // Edges far closer than their length: the oldest ends at once.
    level_ += ramps_[0].direction;
    for (size_t i = 1; i < ramp_count_; ++i) ramps_[i - 1] = ramps_[i];
    --ramp_count_;
  }
  ramps_[ramp_count_++] = Ramp{centre_cycles, edge_cycles, direction};
}

double KeyedTone::Envelope::at(double cycles) {
  double value = level_;
  size_t kept = 0;
  for (size_t i = 0; i < ramp_count_; ++i) {
    const Ramp& ramp = ramps_[i];
    const double x = (cycles - ramp.centre) / ramp.edge + 0.5;  // 0..1 across the edge
    if (x >= 1.0) {
      level_ += ramp.direction;
      value += ramp.direction;
      continue;
    }
    if (x > 0.0) value += ramp.direction * (0.5 - 0.5 * std::cos(std::numbers::pi * x));
    ramps_[kept++] = ramp;
  }
  ramp_count_ = kept;
  return value;
}

void KeyedTone::take(const ToneChange& change) {
  const auto centre = static_cast<double>(change.cycles);
  const auto edge = static_cast<double>(change.edge_cycles);
  if (change.carrier != carrier_) {
    carrier_ = change.carrier;
    keying_.move(centre, edge, carrier_);
  }
  if (two_tones_ && change.on_air != on_air_) {
    on_air_ = change.on_air;
    sending_.move(centre, edge, on_air_);
  }
}

size_t KeyedTone::render(std::span<int16_t> out, std::span<const ToneChange> changes) {
  size_t taken = 0;
  for (int16_t& sample : out) {
    const int64_t t = sample_time(next_);
    for (; taken < changes.size() && changes[taken].cycles - lead_cycles(changes[taken]) <= t;
         ++taken) {
      take(changes[taken]);
    }
    // The exact time of the sample, between the whole cycles.
    const double exact =
        static_cast<double>(origin_) + static_cast<double>(next_) * cycles_per_sample_;
    const double keyed = keying_.at(exact);
    const double level = two_tones_ ? sending_.at(exact) : keyed;
    sample = static_cast<int16_t>(
        std::lround(amplitude_ * level * std::sin(2.0 * std::numbers::pi * phase_)));
    phase_ += two_tones_ ? unkeyed_step_ + (keyed_step_ - unkeyed_step_) * keyed : keyed_step_;
    phase_ -= std::floor(phase_);
    ++next_;
  }
  return taken;
}

}  // namespace torvak
