// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/passband_reader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "host/reader/matched_filter.h"
#include "host/reader/text_distance.h"
#include "host/reader/tone_search.h"

namespace torvak::reader {

namespace {

// A much weaker signal this close to a stronger one whose text it shares is its
// sideband.
constexpr double kSidebandReachHz = 500;
// A tone is tested as a sideband only if its power is at most a quarter of the other's.
constexpr double kSidebandPower = 0.25;
constexpr double kSameText = 0.5;  // at most this share of the characters differs

// Filter, envelope and baseband are all local, so several threads can run this at once on the same
// audio.
std::vector<ReadLine> read_tone(std::span<const float> audio, double sample_rate, double tone_hz,
                                const PassbandSettings& settings) {
  MatchedFilter filter(sample_rate, tone_hz, settings.reader.half_dots_per_second,
                       settings.shift_hz);
  std::vector<float> envelope;
  envelope.reserve(static_cast<size_t>(static_cast<double>(audio.size()) /
                                       (sample_rate / filter.envelope_rate())) +
                   1);
  std::vector<std::complex<float>> baseband;
  // With two tones the baseband stays empty, and the reader is handed an empty span.
  filter.process(audio, envelope, settings.shift_hz > 0 ? nullptr : &baseband);
  ReaderSettings reader = settings.reader;
  if (settings.shift_hz > 0) {
    // The difference of two envelopes can fall below zero, which the envelope model of a magnitude
    // does not fit.
    reader.kind = SoftKind::kLevel;
    reader.two_tones = true;
  }
  std::vector<ReadLine> lines = read_envelope(envelope, filter.envelope_rate(), reader, baseband);
  const double delay = filter.delay_samples() / sample_rate;
  for (ReadLine& line : lines) {
    // Takes off the filter's lag, 122 samples at 8000 a second being about 15 ms; a line at the
    // very start is held at 0.
    line.start_seconds = std::max(0.0, line.start_seconds - delay);
    line.end_seconds = std::max(0.0, line.end_seconds - delay);
  }
  return lines;
}

bool overlap(const ReadLine& a, const ReadLine& b) {
  // Lines that only touch, one ending at 2.0 s and the next starting there, do not overlap.
  return a.start_seconds < b.end_seconds && b.start_seconds < a.end_seconds;
}

}  // namespace

std::vector<SignalLine> read_passband(std::span<const float> audio, double sample_rate,
                                      const PassbandSettings& settings) {
  std::vector<FoundTone> tones;
  if (settings.tone_hz) {
    // The power is never compared here, as a lone tone has no other to be a sideband of.
    tones.push_back({*settings.tone_hz, 1});
  } else {
    ToneSearch search;
    search.half_dots_per_second = settings.reader.half_dots_per_second;
    search.shift_hz = settings.shift_hz;
    tones = find_tones(audio, sample_rate, search);
  }
  // Sized before the threads start and not resized after, so each thread can write its own
  // elements without a lock.
  std::vector<std::vector<ReadLine>> read(tones.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // fetch_add hands out each index once, and a thread that finishes early takes the next tone.
    for (size_t i; (i = next.fetch_add(1)) < tones.size();) {
      read[i] = read_tone(audio, sample_rate, tones[i].hz, settings);
    }
  };
  // hardware_concurrency may return 0, hence the floor of 1. Without tones this is 0 and no thread
  // is started.
  const size_t threads = std::min<size_t>(
      tones.size(), settings.threads > 0 ? static_cast<size_t>(settings.threads)
                                         : std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread does a share of the work too.
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();

  std::vector<SignalLine> lines;
  for (size_t i = 0; i < tones.size(); ++i) {
    for (const ReadLine& line : read[i]) {
      bool sideband = false;
      for (size_t j = 0; j < tones.size() && !sideband; ++j) {
        if (j == i || tones[i].power > kSidebandPower * tones[j].power ||
            std::abs(tones[j].hz - tones[i].hz) > kSidebandReachHz) {
          continue;
        }
        // Compares with all that the stronger tone read, including lines that are themselves
        // dropped as sidebands. Against a text of 10 characters, a distance of up to 5 counts as
        // the same.
        for (const ReadLine& other : read[j]) {
          if (overlap(line, other) &&
              static_cast<double>(text_distance(line.text, other.text)) <=
                  kSameText * static_cast<double>(std::max<size_t>(1, code_points(other.text)))) {
            sideband = true;
            break;
          }
        }
      }
      if (!sideband) lines.push_back({tones[i].hz, line});
    }
  }
  std::sort(lines.begin(), lines.end(), [](const SignalLine& a, const SignalLine& b) {
    return a.line.start_seconds != b.line.start_seconds
               ? a.line.start_seconds < b.line.start_seconds
               : a.tone_hz < b.tone_hz;
  });
  return lines;
}

}  // namespace torvak::reader
