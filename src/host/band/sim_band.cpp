// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/band/sim_band.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "host/common/lpt_hub.h"
#include "platform/timer_clock.h"

namespace torvak {

namespace {

// When the band's stations call, in seconds.
constexpr double kFirstCallMin = 2.0, kFirstCallMax = 10.0;  // after a station run begins
constexpr double kIntervalMin = 20.0, kIntervalMax = 60.0;   // from one call to the next
constexpr double kAnswerMin = 2.0, kAnswerMax = 4.0;         // after a CQ ends
constexpr double kResumeMin = 2.0, kResumeMax = 6.0;         // a call held by a transmission
constexpr double kClearMin = 1.0, kClearMax = 2.0;           // after a call still on the air

// How the band sounds. Every station stays above the on/off detector's threshold (0.5) at
// the bottom of its fades, noise included, so the plainest receiver reads every call.
constexpr double kNoise = 0.1;
constexpr double kOwnCarrier = 1.0;
constexpr double kLevelMin = 0.7, kLevelMax = 1.0;
constexpr double kFadeFloor = 0.62;
constexpr double kFadePeriodMin = 2.5, kFadePeriodMax = 7.0;     // seconds
constexpr double kSpeedErrorMin = 30.0, kSpeedErrorMax = 200.0;  // ppm, either way

// The keying of one transmission kept for reading (about 3,000 characters of Hell); a
// longer one keeps its end, where the call sign after "DE" is.
constexpr size_t kKeyingKept = size_t{1} << 16;

HellSignal band_signal(BandRandom& random) {
  HellSignal signal;
  signal.level = random.uniform(kLevelMin, kLevelMax);
  // At least a little of the deepest fade this level allows.
  signal.fade_depth = random.uniform(0.4, 1.0) * (1.0 - kFadeFloor / signal.level);
  signal.fade_period_cycles = std::llround(random.uniform(kFadePeriodMin, kFadePeriodMax) *
                                           static_cast<double>(kTimerInputHz));
  signal.fade_phase = random.uniform(0.0, 2.0 * std::numbers::pi);
  const double error = random.uniform(kSpeedErrorMin, kSpeedErrorMax);
  signal.speed_error_ppm = static_cast<int32_t>(std::lround(random.below(2) == 0 ? error : -error));
  return signal;
}

int64_t after_seconds(int64_t at, BandRandom& random, double low, double high) {
  return at + std::llround(random.uniform(low, high) * static_cast<double>(kTimerInputHz));
}

}  // namespace

SimBand::SimBand(uint64_t seed)
    : radio_(seed), reader_(radio_.font()), traffic_(seed), answers_(~seed) {
  keying_.reserve(kKeyingKept / 4);
}

void SimBand::set_on(int64_t cycles, bool on) {
  switches_.push_back({cycles, on});
  radio_.set_noise(cycles, on ? kNoise : 0.0);
  radio_.set_own(cycles, on ? kOwnCarrier : 0.0);
}

void SimBand::data_written(int64_t cycles, uint8_t value) {
  catch_up(cycles);
  const LatchLines lines = latch_lines(value);
  if (!lines.transmit && !receive_seen_) {
    receive_seen_ = true;
    if (on_) {
      next_call_ = after_seconds(cycles, traffic_, kFirstCallMin, kFirstCallMax);
      calling_ = true;
    }
  }
  const bool was_transmitting = transmitting_;
  transmitting_ = lines.transmit;
  if (transmitting_ && !was_transmitting) keying_.clear();
  const bool carrier = lines.transmit && lines.carrier;
  if (carrier != carrier_) {
    carrier_ = carrier;
    if (keying_.size() == kKeyingKept) {
      keying_.erase(keying_.begin(),
                    keying_.begin() + static_cast<std::ptrdiff_t>(kKeyingKept / 2));
    }
    keying_.push_back({cycles, carrier});
  }
  if (was_transmitting && !transmitting_) transmission_ended(cycles);
  radio_.data_written(cycles, value);
}

uint8_t SimBand::status(int64_t cycles) {
  catch_up(cycles);
  return radio_.status(cycles);
}

void SimBand::catch_up(int64_t cycles) {
  for (;;) {
    const int64_t change =
        switches_done_ < switches_.size() ? switches_[switches_done_].at : INT64_MAX;
    const int64_t call = calling_ ? next_call_ : INT64_MAX;
    if (std::min(change, call) > cycles) return;
    if (change <= call) {
      apply_switch(switches_[switches_done_++]);
    } else {
      place_call(call);
    }
  }
}

void SimBand::apply_switch(const Switch& change) {
  on_ = change.on;
  calling_ = false;
  held_ = false;
  answer_.clear();
  if (on_ && receive_seen_) {
    next_call_ = after_seconds(change.at, traffic_, kFirstCallMin, kFirstCallMax);
    calling_ = true;
  }
}

void SimBand::place_call(int64_t at) {
  calling_ = false;
  if (transmitting_) {  // the frequency is busy: call once the station listens again
    held_ = true;
    return;
  }
  const bool answer = !answer_.empty();
  BandRandom& random = answer ? answers_ : traffic_;
  const std::string text = answer ? answer_ : band_call_text(random, invent_call_sign(random));
  answer_.clear();
  const HellSignal signal = band_signal(random);
  const int64_t end = radio_.send_hell(at, signal, text);
  calls_.push_back({at, end, text, signal, answer});
  next_call_ = after_seconds(at, random, kIntervalMin, kIntervalMax);
  calling_ = true;
}

void SimBand::transmission_ended(int64_t at) {
  if (!on_) return;
  last_heard_ = reader_.read(keying_);
  keying_.clear();
  if (last_heard_.find("CQ") != std::string::npos) {
    answer_ = answer_text(answers_, invent_call_sign(answers_), call_after_de(last_heard_));
    next_call_ = after_seconds(at, answers_, kAnswerMin, kAnswerMax);
    if (!calls_.empty() && calls_.back().end > next_call_) {
      next_call_ = after_seconds(calls_.back().end, answers_, kClearMin, kClearMax);
    }
  } else if (held_) {
    next_call_ = after_seconds(at, answers_, kResumeMin, kResumeMax);
  } else {
    return;
  }
  calling_ = true;
  held_ = false;
}

}  // namespace torvak
