// SPDX-License-Identifier: GPL-3.0-or-later
// Reading every signal of a live passband as its audio comes in: the signals are found
// on the newest audio's spectrum every few seconds, each gets its own matched filter,
// and each transmission is read when a pause ends it (its line is then final); the
// tuned signal's transmission is read again as it goes on, for the window. One thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/reader/matched_filter.h"
#include "host/reader/text_reader.h"

namespace torvak::reader {

struct LiveReadingSettings {
  double sample_rate = 8000;
  double half_dots_per_second = 245;
  double shift_hz = 0;  // FSK Hell's two tones; 0: on-off keying
};

struct FinishedLine {
  double utc = 0;  // the transmission's start, seconds since the epoch
  double tone_hz = 0;
  std::string text;
};

class LiveReading {
 public:
  explicit LiveReading(const LiveReadingSettings& settings);

  // New audio; its last sample was heard at `utc` (seconds since the epoch).
  void add(std::span<const float> samples, double utc);
  // Reads what came since the last call; the transmissions that a pause has ended.
  std::vector<FinishedLine> read(double tuned_hz);
  // At the end of the audio: every transmission not yet ended, read as it is.
  std::vector<FinishedLine> finish_all();
  // The text of the signal nearest the tone tuned at the last read (within a few tens
  // of hertz): its transmission going on, else its last one; empty when none.
  const std::string& tuned_text() const { return tuned_text_; }
  // The tones followed now.
  std::vector<double> tones() const;

 private:
  struct Signal {
    Signal(const LiveReadingSettings& settings, double tone, int64_t from);
    double tone_hz;
    MatchedFilter filter;
    int64_t fed_until;            // audio samples given to the filter
    int64_t first_value = 0;      // envelope values dropped before envelope[0]
    std::vector<float> envelope;  // from the filter
    std::vector<std::complex<float>> baseband;
    std::string going_on;   // the transmission not yet ended, as read last
    std::string_view font;  // ... and its font, kept while it goes on
    std::string last;       // the last ended one
    int64_t last_heard;     // audio sample at which a transmission was last seen
  };
  void search();
  void feed(Signal& signal);
  void finish(Signal& signal, size_t end, std::vector<FinishedLine>& lines);
  static void drop(Signal& signal, size_t end);
  double utc_of_value(const Signal& signal, double value) const;
  ReaderSettings reader_settings() const;

  LiveReadingSettings settings_;
  std::vector<float> history_;  // the newest audio
  int64_t history_start_ = 0;   // the sample history_[0] is
  int64_t added_ = 0;
  double utc_ = 0;
  int64_t searched_at_ = -1;
  int64_t tuned_read_at_ = -1;  // when the tuned transmission was last read again
  std::vector<Signal> signals_;
  std::string tuned_text_;
};

}  // namespace torvak::reader
