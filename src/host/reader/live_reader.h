// SPDX-License-Identifier: GPL-3.0-or-later
// The live reading of a station's received audio, on a thread of its own: it takes the
// newest audio from a tap (the audio detector's recent audio), reads every signal in
// the passband (LiveReading), writes each transmission's line to the log file, offers
// CQ calls and the calls after "DE" as spots, and keeps the tuned signal's text for the
// window. Nothing of it waits on the audio path or on the window.
//
// The log (HELLTEXT.LOG in the station's folder), one line a transmission:
//   2027-01-02 12:34:56Z 1000 Hz: CQ CQ DE PA0XYZ PA0XYZ K
//   2027-01-02 12:34:56Z 1000 Hz 14071.000 kHz: CQ CQ DE PA0XYZ PA0XYZ K
// the second with a rig whose dial frequency can be read (upper sideband: dial plus
// the audio tone).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "host/reader/live_reading.h"
#include "host/reader/spot_server.h"

namespace torvak::reader {

inline constexpr const char* kReadTextLog = "HELLTEXT.LOG";

struct LiveReaderSettings {
  LiveReadingSettings reading;
  std::string mode_name = "FELDHELL";  // in spots
  std::string log_path;                // empty: no log
  // Where the newest audio comes from, as RecentAudio keeps it: samples added so far,
  // and samples [end - out.size(), end) into `out` (false when not held).
  std::function<int64_t()> added;
  std::function<bool(int64_t end, std::span<float> out)> copy;
  std::function<double()> tuned_hz;                // the tone the window tunes
  std::function<std::optional<double>()> dial_hz;  // the rig's dial; empty: no rig
  SpotServer* spots = nullptr;                     // nullptr: no spots; outlives the reader
  std::string spotter;                             // --mycall
  std::function<double()> utc_now;                 // empty: the system clock
};

class LiveReader {
 public:
  explicit LiveReader(LiveReaderSettings settings);
  // Logs (and spots) the transmissions still going on, as far as they came.
  ~LiveReader();
  LiveReader(const LiveReader&) = delete;
  LiveReader& operator=(const LiveReader&) = delete;

  // Any thread: the tuned signal's text, as read last.
  std::string tuned_text() const;
  // Any thread: how many times it has read the passband (for tests).
  uint64_t readings() const { return readings_.load(); }

 private:
  void run();
  void take_audio();
  void report(const FinishedLine& line);

  LiveReaderSettings settings_;
  LiveReading reading_;
  std::FILE* log_ = nullptr;
  int64_t taken_ = 0;  // tap samples taken (at first, what it still holds)
  std::vector<float> block_;
  std::map<std::pair<std::string, long>, double> spotted_;  // call and tone: last spotted (UTC)
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string tuned_text_;
  std::atomic<uint64_t> readings_{0};
  std::thread thread_;
};

}  // namespace torvak::reader
