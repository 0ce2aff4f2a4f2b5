// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/tone_renderer.h"

#include "platform/timer_clock.h"

namespace torvak {

ToneRenderer::ToneRenderer(int sample_rate, int16_t amplitude)
    : rate_(sample_rate), amplitude_(amplitude) {}

void ToneRenderer::set_next_sample_time(int64_t cycles) {
  origin_ = cycles;
  next_ = 0;
}

int64_t ToneRenderer::next_sample_time() const { return sample_time(next_); }

int64_t ToneRenderer::sample_time(int64_t n) const {
  return origin_ + n / rate_ * kTimerInputHz + n % rate_ * kTimerInputHz / rate_;
}

// Counter 2 in mode 3: high for the first half of each period, low for the rest.
int16_t ToneRenderer::level_at(int64_t cycles) const {
  if (!sounding_) return 0;
  const int64_t phase = (cycles - phase_start_) % divisor_;
  return phase < (divisor_ + 1) / 2 ? amplitude_ : static_cast<int16_t>(-amplitude_);
}

size_t ToneRenderer::render(std::span<int16_t> out, std::span<const SpeakerChange> changes) {
  size_t applied = 0;
  for (int16_t& sample : out) {
    const int64_t t = sample_time(next_);
    for (; applied < changes.size() && changes[applied].cycles <= t; ++applied) {
      const SpeakerChange& change = changes[applied];
      const int64_t divisor = change.divisor == 0 ? 65536 : change.divisor;
      // A new tone, or a new pitch, starts its wave at the change.
      if (change.sounding && (!sounding_ || divisor != divisor_)) phase_start_ = change.cycles;
      sounding_ = change.sounding;
      divisor_ = divisor;
    }
    sample = level_at(t);
    ++next_;
  }
  return applied;
}

}  // namespace torvak
