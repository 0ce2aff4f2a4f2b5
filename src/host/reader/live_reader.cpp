// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/live_reader.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "host/reader/spot_line.h"

namespace torvak::reader {

namespace {

// The tap holds about a second: taken five times as often.
constexpr std::chrono::milliseconds kTakeEvery{200};
constexpr double kReadEverySeconds = 1;
constexpr double kSpotAgainSeconds = 600;
constexpr double kSameSpotHz = 200;

double system_utc() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string utc_text(double utc) {
  const auto seconds = static_cast<std::time_t>(std::floor(utc));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &parts);
  return text;
}

}  // namespace

LiveReader::LiveReader(LiveReaderSettings settings)
    : settings_(std::move(settings)), reading_(settings_.reading) {
  if (!settings_.utc_now) settings_.utc_now = system_utc;
  if (!settings_.log_path.empty()) {
    log_ = std::fopen(settings_.log_path.c_str(), "a");
    if (log_ == nullptr) {
      std::fprintf(stderr, "torvak: cannot write the text log %s (%s); read text is not logged\n",
                   settings_.log_path.c_str(), std::strerror(errno));
    }
  }
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "live reader");
    run();
  });
}

LiveReader::~LiveReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (log_ != nullptr) std::fclose(log_);
}

std::string LiveReader::tuned_text() const {
  std::lock_guard lock(mutex_);
  return tuned_text_;
}

void LiveReader::take_audio() {
  const int64_t added = settings_.added();
  if (added <= taken_) return;
  // What the tap no longer holds is lost; the reading goes on from what it holds.
  block_.resize(static_cast<size_t>(added - taken_));
  while (!block_.empty() && !settings_.copy(added, block_)) {
    block_.resize(block_.size() / 2);
  }
  taken_ = added;
  if (!block_.empty()) reading_.add(block_, settings_.utc_now());
}

void LiveReader::report(const FinishedLine& line) {
  std::optional<double> dial;
  if (settings_.dial_hz) dial = settings_.dial_hz();
  if (log_ != nullptr) {
    std::string entry =
        utc_text(line.utc) + " " + std::to_string(std::lround(line.tone_hz)) + " Hz";
    if (dial) {
      char khz[32];
      std::snprintf(khz, sizeof khz, " %.3f kHz", (*dial + line.tone_hz) / 1000);
      entry += khz;
    }
    entry += ": " + line.text + "\n";
    std::fputs(entry.c_str(), log_);
    std::fflush(log_);
  }
  if (settings_.spots == nullptr) return;
  const std::optional<HeardCall> heard = heard_call(line.text);
  if (!heard) return;
  // One spot a call and frequency (to 200 Hz) in ten minutes.
  const auto where = std::make_pair(heard->call, std::lround(line.tone_hz / kSameSpotHz));
  const auto spotted = spotted_.find(where);
  if (spotted != spotted_.end() && line.utc - spotted->second < kSpotAgainSeconds) return;
  spotted_[where] = line.utc;
  // With a rig, the frequency on the air in kHz; without, the audio tone as it is.
  const double frequency = dial ? (*dial + line.tone_hz) / 1000 : line.tone_hz;
  settings_.spots->publish(dx_spot_line(settings_.spotter, frequency, *heard, settings_.mode_name,
                                        static_cast<std::time_t>(line.utc)));
}

void LiveReader::run() {
  const auto every = static_cast<int64_t>(kReadEverySeconds * settings_.reading.sample_rate);
  int64_t read_at = -1;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kTakeEvery, [this] { return stopping_; });
      if (stopping_) break;
    }
    take_audio();
    // Read a second of audio at a time.
    if (taken_ == 0 || (read_at >= 0 && taken_ - read_at < every)) continue;
    read_at = taken_;
    const double tuned = settings_.tuned_hz ? settings_.tuned_hz() : 0;
    for (const FinishedLine& line : reading_.read(tuned)) report(line);
    {
      std::lock_guard lock(mutex_);
      tuned_text_ = reading_.tuned_text();
    }
    readings_.fetch_add(1);
  }
  // The run ends: what is still on the air is logged as far as it came.
  take_audio();
  for (const FinishedLine& line : reading_.finish_all()) report(line);
}

}  // namespace torvak::reader
