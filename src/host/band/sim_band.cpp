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

// How loud the station's own carrier is heard.
constexpr double kOwnCarrier = 1.0;

// The keying of one transmission kept for reading (about 3,000 characters of Hell); a
// longer one keeps its end, where the call sign after "DE" is.
constexpr size_t kKeyingKept = size_t{1} << 16;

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
  radio_.set_noise(cycles, on ? kBandNoise : 0.0);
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
  answer_.reset();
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
  const bool answer = answer_.has_value();
  BandRandom& random = answer ? answers_ : traffic_;
  BandContacts::Over over;
  if (answer) {
    over = std::move(*answer_);
    answer_.reset();
  } else {
    over.call = invent_call_sign(random);
    over.text = band_call_text(random, over.call);
    over.signal = band_signal(random);
  }
  const int64_t end = radio_.send_hell(at, over.signal, over.text);
  if (answer) {
    contacts_.sent(over, end);
  } else if (calls_cq(over.text)) {
    contacts_.called_cq(over.call, over.signal, end);
  }
  calls_.push_back({at, end, over.call, over.text, over.signal, answer});
  // After an over to the station the band leaves the frequency to the station's reply
  // for as long from the over's end.
  next_call_ = after_seconds(answer ? end : at, random, kIntervalMin, kIntervalMax);
  calling_ = true;
}

void SimBand::transmission_ended(int64_t at) {
  if (!on_) return;
  last_heard_ = reader_.read(keying_);
  keying_.clear();
  if (std::optional<BandContacts::Over> reply = contacts_.reply(last_heard_, at, answers_)) {
    answer_ = std::move(reply);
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
