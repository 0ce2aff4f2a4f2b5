// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/live_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/reader/tone_search.h"
#include "host/reader/transmissions.h"

namespace torvak::reader {

namespace {

// The going-on transmission of the tuned signal is read again over this much of its end.
constexpr double kTunedReadSeconds = 10;
// ... and at most this often: its text line need not change faster.
constexpr double kTunedReadEverySeconds = 3;
constexpr double kHistorySeconds = 40;  // audio kept, for a signal found late
constexpr double kSearchSeconds = 16;   // searched for signals
// Shorter than kSearchSeconds, so with frequent reads two searches in a row share about 12 s of
// audio and a tone gets several chances to be found.
constexpr double kSearchEverySeconds = 4;
constexpr double kSameSignalHz = 10;
constexpr double kTunedReachHz = 50;
// A transmission is over once this long has passed after its end: the longest pause
// inside one is 3 s, and the matched filter and the margins add a little.
constexpr double kEndedAfterSeconds = 4.5;
constexpr double kLongestSeconds = 600;    // a transmission read in parts beyond this
constexpr double kKeptQuietSeconds = 20;   // envelope kept while nothing is on the air
constexpr double kForgottenSeconds = 180;  // a signal not heard this long is dropped

}  // namespace

// Starting `fed_until` in the past makes the first feed() run the filter over audio already in the
// history. `last_heard` starts there too, so a tone in which no transmission is ever seen is still
// dropped in the end.
LiveReading::Signal::Signal(const LiveReadingSettings& settings, double tone, int64_t from)
    : tone_hz(tone),
      filter(settings.sample_rate, tone, settings.half_dots_per_second, settings.shift_hz),
      fed_until(from),
      last_heard(from) {}

LiveReading::LiveReading(const LiveReadingSettings& settings) : settings_(settings) {}

// Sample numbers count from the first sample ever added, and history_start_ + history_.size()
// equals added_ at all times. The buffer may grow to twice kHistorySeconds before it is cut back
// to one, so the costly erase at the front is rare: at 8000 Hz it passes 640000 samples, then
// falls to 320000.
void LiveReading::add(std::span<const float> samples, double utc) {
  history_.insert(history_.end(), samples.begin(), samples.end());
  added_ += static_cast<int64_t>(samples.size());
  utc_ = utc;
  const auto kept = static_cast<size_t>(kHistorySeconds * settings_.sample_rate);
  if (history_.size() > 2 * kept) {
    const size_t drop = history_.size() - kept;
    history_.erase(history_.begin(), history_.begin() + static_cast<ptrdiff_t>(drop));
    history_start_ += static_cast<int64_t>(drop);
  }
}

ReaderSettings LiveReading::reader_settings() const {
  ReaderSettings reader;
  reader.half_dots_per_second = settings_.half_dots_per_second;
  // With two tones feed() collects no baseband, so the reader is set to work on the envelope's
  // level.
  if (settings_.shift_hz > 0) {
    reader.kind = SoftKind::kLevel;
    reader.two_tones = true;
  }
  return reader;
}

void LiveReading::search() {
  // Early on the history may be shorter than kSearchSeconds; then all of it is searched.
  const auto span =
      std::min(history_.size(), static_cast<size_t>(kSearchSeconds * settings_.sample_rate));
  ToneSearch search;
  search.half_dots_per_second = settings_.half_dots_per_second;
  search.shift_hz = settings_.shift_hz;
  const std::span<const float> newest(history_.data() + history_.size() - span, span);
  for (const FoundTone& tone : find_tones(newest, settings_.sample_rate, search)) {
    // Signals added earlier in this loop are compared as well, so two found tones less than
    // kSameSignalHz apart give one signal.
    const bool known = std::any_of(signals_.begin(), signals_.end(), [&tone](const Signal& s) {
      return std::abs(s.tone_hz - tone.hz) < kSameSignalHz;
    });
    // A new signal's filter starts on the audio searched, so its transmission's start
    // is read too.
    if (!known) signals_.emplace_back(settings_, tone.hz, added_ - static_cast<int64_t>(span));
  }
}

void LiveReading::feed(Signal& signal) {
  // Audio trimmed from the history before this signal was fed cannot be had any more; without the
  // max the offset into `history_` would be negative.
  const int64_t from = std::max(signal.fed_until, history_start_);
  if (from >= added_) return;
  const std::span<const float> audio(history_.data() + (from - history_start_),
                                     static_cast<size_t>(added_ - from));
  // For two tones the baseband stays empty, and finish(), drop() and read() take an empty baseband
  // to mean that there is none.
  signal.filter.process(audio, signal.envelope,
                        settings_.shift_hz > 0 ? nullptr : &signal.baseband);
  signal.fed_until = added_;
}

double LiveReading::utc_of_value(const Signal& signal, double value) const {
  const double per_value = settings_.sample_rate / signal.filter.envelope_rate();
  const double sample =
      (static_cast<double>(signal.first_value) + value) * per_value - signal.filter.delay_samples();
  return utc_ - (static_cast<double>(added_) - sample) / settings_.sample_rate;
}

// Reads envelope values [0, end), which may hold more than one transmission, and then removes
// them. The removal comes last because `envelope` and `baseband` are views into the signal's
// vectors and the lines' times depend on `first_value`. Text and font are cleared so that the next
// transmission starts afresh.
void LiveReading::finish(Signal& signal, size_t end, std::vector<FinishedLine>& lines) {
  const std::span<const float> envelope(signal.envelope.data(), end);
  const std::span<const std::complex<float>> baseband =
      signal.baseband.empty() ? std::span<const std::complex<float>>()
                              : std::span<const std::complex<float>>(signal.baseband.data(), end);
  for (const ReadLine& line :
       read_envelope(envelope, signal.filter.envelope_rate(), reader_settings(), baseband)) {
    const double value = line.start_seconds * signal.filter.envelope_rate();
    lines.push_back({utc_of_value(signal, value), signal.tone_hz, line.text});
    signal.last = line.text;
  }
  drop(signal, end);
  signal.going_on.clear();
  signal.font = {};
}

// Envelope and baseband are cut by the same count so that one index means the same moment in both;
// `first_value` keeps the number removed.
void LiveReading::drop(Signal& signal, size_t end) {
  signal.envelope.erase(signal.envelope.begin(),
                        signal.envelope.begin() + static_cast<ptrdiff_t>(end));
  if (!signal.baseband.empty()) {
    signal.baseband.erase(signal.baseband.begin(),
                          signal.baseband.begin() + static_cast<ptrdiff_t>(end));
  }
  signal.first_value += static_cast<int64_t>(end);
}

std::vector<FinishedLine> LiveReading::read(double tuned_hz) {
  std::vector<FinishedLine> lines;
  const auto every = static_cast<int64_t>(kSearchEverySeconds * settings_.sample_rate);
  // The first call searches at once, as `searched_at_` starts at -1.
  if (searched_at_ < 0 || added_ - searched_at_ >= every) {
    search();
    searched_at_ = added_;
  }
  // Taken only after search(), which can add to `signals_` and so move its elements. A signal
  // kTunedReachHz or further from the tuned tone does not count.
  Signal* tuned = nullptr;
  double nearest = kTunedReachHz;
  for (Signal& signal : signals_) {
    if (std::abs(signal.tone_hz - tuned_hz) < nearest) {
      nearest = std::abs(signal.tone_hz - tuned_hz);
      tuned = &signal;
    }
  }
  for (Signal& signal : signals_) {
    feed(signal);
    const double rate = signal.filter.envelope_rate();
    // The time limits are set for 245 half-dots a second and stretch for slower sending: at 122.5
    // the scale is 2, and the 4.5 s pause becomes 9 s.
    const double time_scale = 245.0 / settings_.half_dots_per_second;
    const auto ended_after = static_cast<size_t>(kEndedAfterSeconds * time_scale * rate);
    const auto longest = static_cast<size_t>(kLongestSeconds * time_scale * rate);
    const std::vector<Span> spans =
        find_transmissions(signal.envelope, rate, settings_.half_dots_per_second,
                           quiet_of(signal.envelope, reader_settings()));
    const size_t size = signal.envelope.size();
    size_t finished = 0;
    const Span* going_on = nullptr;
    for (const Span& span : spans) {
      // At 1000 envelope values a second and scale 1, a span ending at 20000 is over once the
      // envelope holds 24500 values. The length limit keeps the envelope from growing without end
      // under a signal that never pauses. `finished` takes the last such span's end, which relies
      // on the spans being in time order.
      if (span.end + ended_after <= size || span.end - span.begin >= longest) {
        finished = span.end;
      } else {
        going_on = &span;
      }
    }
    if (!spans.empty()) signal.last_heard = added_;
    if (finished > 0) {
      finish(signal, finished, lines);
      going_on = nullptr;  // the spans moved; read on at the next call
    } else if (spans.empty()) {
      // Nothing on the air: keep only the newest envelope.
      const auto kept = static_cast<size_t>(kKeptQuietSeconds * time_scale * rate);
      if (size > kept) drop(signal, size - kept);
    }
    // `tuned_read_at_` is shared by all signals, so after a change of tuning the new signal's
    // first reading may wait out the rest of the interval.
    const auto tuned_every = static_cast<int64_t>(kTunedReadEverySeconds * settings_.sample_rate);
    if (&signal == tuned && going_on != nullptr &&
        (tuned_read_at_ < 0 || added_ - tuned_read_at_ >= tuned_every)) {
      tuned_read_at_ = added_;
      // Its newest part only: the window shows the newest characters, and a long
      // transmission read whole each time would cost more the longer it goes on.
      const auto newest = static_cast<size_t>(kTunedReadSeconds * time_scale * rate);
      // With `newest` at 10000 and 30000 values held, a transmission begun at 5000 is read from
      // 20000, one begun at 25000 from its start.
      const size_t from = size - going_on->begin > newest ? size - newest : going_on->begin;
      const std::span<const float> envelope(signal.envelope.data() + from, size - from);
      const std::span<const std::complex<float>> baseband =
          signal.baseband.empty()
              ? std::span<const std::complex<float>>()
              : std::span<const std::complex<float>>(signal.baseband.data() + from, size - from);
      // Read again every time, in the font found the first time.
      ReaderSettings settings = reader_settings();
      settings.font = signal.font;
      std::string text;
      for (const ReadLine& line : read_transmission(envelope, rate, settings, baseband)) {
        text += (text.empty() ? "" : " ") + line.text;
        signal.font = line.font;
      }
      signal.going_on = text;
    }
  }
  const auto forgotten = static_cast<int64_t>(kForgottenSeconds * settings_.sample_rate);
  std::erase_if(signals_, [this, forgotten](const Signal& signal) {
    return added_ - signal.last_heard > forgotten;
  });
  // Erasing may have moved or destroyed the signal `tuned` pointed to, so it is looked up again.
  tuned = nullptr;
  nearest = kTunedReachHz;
  for (Signal& signal : signals_) {
    if (std::abs(signal.tone_hz - tuned_hz) < nearest) {
      nearest = std::abs(signal.tone_hz - tuned_hz);
      tuned = &signal;
    }
  }
  // The last ended text stays up until a new transmission yields some, or the signal is dropped.
  tuned_text_ = tuned == nullptr           ? std::string()
                : !tuned->going_on.empty() ? tuned->going_on
                                           : tuned->last;
  return lines;
}

// Takes each envelope whole, without waiting for the pause that read() asks for. Lines are
// gathered signal by signal, hence the sort by start time; read() leaves its lines unsorted.
std::vector<FinishedLine> LiveReading::finish_all() {
  std::vector<FinishedLine> lines;
  for (Signal& signal : signals_) {
    feed(signal);
    finish(signal, signal.envelope.size(), lines);
  }
  std::sort(lines.begin(), lines.end(),
            [](const FinishedLine& a, const FinishedLine& b) { return a.utc < b.utc; });
  return lines;
}

// In the order the signals were found, not by frequency, and including those silent but not yet
// dropped.
std::vector<double> LiveReading::tones() const {
  std::vector<double> tones;
  for (const Signal& signal : signals_) tones.push_back(signal.tone_hz);
  return tones;
}

}  // namespace torvak::reader
