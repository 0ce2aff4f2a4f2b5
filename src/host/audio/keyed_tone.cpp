#include "host/audio/keyed_tone.h"

#include <cmath>
#include <numbers>

#include "platform/timer_clock.h"

namespace torvak {

KeyedTone::KeyedTone(int sample_rate, double tone_hz, double edge_ms, int16_t amplitude)
    : rate_(sample_rate),
      cycles_per_sample_(static_cast<double>(kTimerInputHz) / sample_rate),
      edge_cycles_(edge_ms * 1e-3 * kTimerInputHz),
      lead_cycles_(static_cast<int64_t>(std::ceil(edge_cycles_ / 2))),
      amplitude_(amplitude),
      phase_step_(tone_hz / sample_rate) {}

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

void KeyedTone::take(const KeyEdge& edge) {
  if (edge.carrier == carrier_on_) return;
  carrier_on_ = edge.carrier;
  const double direction = edge.carrier ? 1.0 : -1.0;
  if (edge_cycles_ <= 0) {
    level_ += direction;
    return;
  }
  if (ramp_count_ == kMaxRamps) {
    // Edges far closer than their length: the oldest ends at once.
    level_ += ramps_[0].direction;
    for (size_t i = 1; i < ramp_count_; ++i) ramps_[i - 1] = ramps_[i];
    --ramp_count_;
  }
  ramps_[ramp_count_++] = Ramp{static_cast<double>(edge.cycles), direction};
}

double KeyedTone::envelope(double t) {
  double value = level_;
  size_t kept = 0;
  for (size_t i = 0; i < ramp_count_; ++i) {
    const Ramp& ramp = ramps_[i];
    const double x = (t - ramp.centre) / edge_cycles_ + 0.5;  // 0..1 across the edge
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

size_t KeyedTone::render(std::span<int16_t> out, std::span<const KeyEdge> edges) {
  size_t taken = 0;
  for (int16_t& sample : out) {
    const int64_t t = sample_time(next_);
    for (; taken < edges.size() && edges[taken].cycles - lead_cycles_ <= t; ++taken) {
      take(edges[taken]);
    }
    // The exact time of the sample, between the whole cycles.
    const double exact =
        static_cast<double>(origin_) + static_cast<double>(next_) * cycles_per_sample_;
    const double level = envelope(exact);
    sample = static_cast<int16_t>(
        std::lround(amplitude_ * level * std::sin(2.0 * std::numbers::pi * phase_)));
    phase_ += phase_step_;
    phase_ -= std::floor(phase_);
    ++next_;
  }
  return taken;
}

}  // namespace torvak
