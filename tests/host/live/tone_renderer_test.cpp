// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/tone_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/timer_clock.h"

namespace torvak {
namespace {

constexpr int kRate = 48000;
constexpr int16_t kAmp = 1000;

// The first sample index that plays time `cycles` or later, for a stream from 0.
int64_t sample_at(int64_t cycles) { return (cycles * kRate + kTimerInputHz - 1) / kTimerInputHz; }

std::vector<int16_t> render(ToneRenderer& renderer, const std::vector<SpeakerChange>& changes,
                            size_t samples, size_t* applied = nullptr) {
  std::vector<int16_t> out(samples, 99);
  const size_t n = renderer.render(out, changes);
  if (applied != nullptr) *applied = n;
  return out;
}

TEST(ToneRenderer, StartsAndStopsTheToneAtTheExactSample) {
  ToneRenderer renderer(kRate, kAmp);
  const int64_t on = 10000, off = 30000;  // 8.4 ms and 25.1 ms
  const auto out = render(renderer, {{on, true, 1193}, {off, false, 1193}}, 2000);
  for (int64_t n = 0; n < 2000; ++n) {
    const bool sounding = n >= sample_at(on) && n < sample_at(off);
    EXPECT_EQ(out[static_cast<size_t>(n)] != 0, sounding) << "sample " << n;
  }
  // The wave starts high at the switch-on.
  EXPECT_EQ(out[static_cast<size_t>(sample_at(on))], kAmp);
}

TEST(ToneRenderer, PlaysKTimerInputHzOverTheDivisor) {
  ToneRenderer renderer(kRate, kAmp);
  // Divisor 1193: 1000.15 Hz; a period starts high, so each new period after the first
  // is a rise: one second holds 1000 of them.
  const auto out = render(renderer, {{0, true, 1193}}, kRate);
  int rises = 0;
  for (size_t n = 1; n < out.size(); ++n) rises += out[n - 1] < 0 && out[n] > 0;
  EXPECT_EQ(rises, 1000);
  for (int16_t s : out) EXPECT_TRUE(s == kAmp || s == -kAmp);
}

TEST(ToneRenderer, SplitsIntoBuffersWithoutMovingAnyChange) {
  // One stream rendered whole and the same rendered in odd-sized buffers agree sample
  // for sample: the time of a sample never depends on where a buffer starts.
  const std::vector<SpeakerChange> changes = {{500, true, 2000}, {9000, false, 2000},
                                              {9001, true, 700}, {20000, true, 65535},
                                              {45000, false, 0}, {47000, true, 0}};
  ToneRenderer whole(kRate, kAmp);
  const auto expected = render(whole, changes, 3000);

  ToneRenderer pieces(kRate, kAmp);
  std::vector<int16_t> got;
  size_t next_change = 0;
  for (size_t chunk : {7u, 512u, 1u, 333u, 2147u}) {
    std::vector<int16_t> out(chunk);
    next_change += pieces.render(out, std::span(changes).subspan(next_change));
    got.insert(got.end(), out.begin(), out.end());
  }
  EXPECT_EQ(next_change, changes.size());
  EXPECT_EQ(got, expected);
}

TEST(ToneRenderer, ChangesAfterTheBufferWaitLateOnesApplyAtOnce) {
  ToneRenderer renderer(kRate, kAmp);
  renderer.set_next_sample_time(100000);
  size_t applied = 0;
  // An old change (already due) applies from the first sample; one beyond the buffer
  // is left for the next.
  const int64_t beyond = 100000 + kTimerInputHz;  // a second later
  const auto out = render(renderer, {{5000, true, 1193}, {beyond, false, 1193}}, 480, &applied);
  EXPECT_EQ(applied, 1u);
  EXPECT_NE(out[0], 0);
  EXPECT_EQ(renderer.next_sample_time(), 100000 + 480 * kTimerInputHz / kRate);
}

}  // namespace
}  // namespace torvak
