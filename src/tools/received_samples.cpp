// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/received_samples.h"

#include <algorithm>

#include "program/program.h"

namespace torvak {

namespace {

// The settings that change how samples already taken are drawn.
bool same_drawing(const DrawingState& a, const DrawingState& b) {
  return a.column_width == b.column_width && a.settings.det_scale == b.settings.det_scale &&
         a.settings.inv_screen == b.settings.inv_screen;
}

DrawingState state_of(const Program& p, bool new_run) {
  DrawingState state;
  state.new_run = new_run;
  state.settings = p.settings;
  state.column_width = static_cast<int16_t>(p.timing.column_width + p.raster.pending_width_change);
  return state;
}

}  // namespace

bool ReceivedSamples::push_state(const DrawingState& state) {
  const uint64_t written = states_written_.load(std::memory_order_relaxed);
  if (written - states_read_.load(std::memory_order_acquire) >= kStateCapacity) return false;
  Due& due = states_[written % kStateCapacity];
  due.at = samples_written_.load(std::memory_order_relaxed);
  due.state = state;
  states_written_.store(written + 1, std::memory_order_release);
  last_ = state;
  return true;
}

void ReceivedSamples::follow(const Program& p) {
  const bool running = p.station.station_running != 0 && p.replay.replay_mode == 0;
  const int16_t read = p.ring.ring_read;
  if (running && (!running_ || lost_)) {
    // A run starts (or resumes after a loss) with the samples drawn from here on.
    if (!push_state(state_of(p, true))) return;
    running_ = true;
    lost_ = false;
    read_seen_ = read;
    return;
  }
  if (running) {
    const DrawingState now = state_of(p, false);
    if (!same_drawing(now, last_) && !push_state(now)) {
      lost_ = true;
      return;
    }
  }
  // A run that has just ended still hands over what its last passes drew.
  if (running_) take_samples_drawn(p);
  running_ = running;
  read_seen_ = read;
}

void ReceivedSamples::take_samples_drawn(const Program& p) {
  const auto count = static_cast<size_t>((p.ring.ring_read - read_seen_) & 0xFF);
  if (count == 0) return;
  const uint64_t written = samples_written_.load(std::memory_order_relaxed);
  if (written + count - samples_read_.load(std::memory_order_acquire) > kSampleCapacity) {
    lost_ = true;
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const auto slot = static_cast<size_t>((read_seen_ + static_cast<int>(i)) & 0xFF);
    samples_[(written + i) % kSampleCapacity] = p.ring.sample_ring[slot];
  }
  samples_written_.store(written + count, std::memory_order_release);
}

std::optional<DrawingState> ReceivedSamples::take_state() {
  const uint64_t read = states_read_.load(std::memory_order_relaxed);
  if (read == states_written_.load(std::memory_order_acquire)) return std::nullopt;
  const Due& due = states_[read % kStateCapacity];
  if (due.at > samples_read_.load(std::memory_order_relaxed)) return std::nullopt;
  const DrawingState state = due.state;
  states_read_.store(read + 1, std::memory_order_release);
  return state;
}

size_t ReceivedSamples::take_samples(std::span<int16_t> out) {
  const uint64_t read = samples_read_.load(std::memory_order_relaxed);
  uint64_t end = samples_written_.load(std::memory_order_acquire);
  // Not past the next state change.
  const uint64_t state = states_read_.load(std::memory_order_relaxed);
  if (state != states_written_.load(std::memory_order_acquire)) {
    end = std::min(end, states_[state % kStateCapacity].at);
  }
  const auto count = static_cast<size_t>(std::min<uint64_t>(end - read, out.size()));
  for (size_t i = 0; i < count; ++i) out[i] = samples_[(read + i) % kSampleCapacity];
  samples_read_.store(read + count, std::memory_order_release);
  return count;
}

}  // namespace torvak
