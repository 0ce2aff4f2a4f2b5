// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --read: the Hell text in a sound file (every signal, or --tone's) or in a
// capture file, one line per signal and transmission.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "host/audio/resampler.h"
#include "host/audio/sound_file.h"
#include "host/audio/tone_detector.h"
#include "host/reader/passband_reader.h"

namespace torvak {

namespace {

bool is_capture(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".hrx") == 0;
}

// A capture's bytes as an envelope of eight values a half-dot (a capture holds two).
std::vector<float> capture_envelope(const std::vector<unsigned char>& bytes) {
  constexpr int kSpread = 4;
  std::vector<float> out;
  out.reserve(bytes.size() * kSpread);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const float a = bytes[i];
    const float b = i + 1 < bytes.size() ? bytes[i + 1] : a;
    for (int j = 0; j < kSpread; ++j) out.push_back(a + (b - a) * static_cast<float>(j) / kSpread);
  }
  return out;
}

int read_capture(const HostOptions& options, const HellMode& mode) {
  std::ifstream file(options.read, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "torvak: cannot open %s\n", options.read.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  reader::ReaderSettings settings;
  settings.half_dots_per_second = mode.half_dots_per_second;
  settings.kind = reader::SoftKind::kLevel;
  // A capture holds two samples a half-dot of the station's own; spread to eight.
  const std::vector<float> envelope = capture_envelope(bytes);
  for (const reader::ReadLine& line :
       reader::read_envelope(envelope, 8 * mode.half_dots_per_second, settings)) {
    std::printf("%s\n", line.text.c_str());
  }
  return 0;
}

}  // namespace

int run_read(const HostOptions& options) {
  const HellMode& mode = options.audio.hell_mode();
  if (is_capture(options.read)) return read_capture(options, mode);
  std::string error;
  std::unique_ptr<SoundFile> file = SoundFile::open(options.read, error);
  if (!file) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  const int rate = detector_rate_for(mode.half_dots_per_second);
  Resampler resampler(file->sample_rate(), rate, Resampler::Quality::kMedium);
  if (!resampler.ok()) {
    std::fprintf(stderr, "torvak: %s\n", resampler.error());
    return 1;
  }
  std::vector<float> audio;
  std::vector<float> block(SoundFile::kBlockFrames);
  std::vector<float> out(resampler.max_output(block.size()));
  for (size_t got; (got = file->read(block)) > 0;) {
    const size_t made = resampler.process(std::span<const float>(block.data(), got), out);
    audio.insert(audio.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(made));
  }
  for (size_t made; (made = resampler.flush(out)) > 0;) {
    audio.insert(audio.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(made));
  }
  reader::PassbandSettings settings;
  settings.reader.half_dots_per_second = mode.half_dots_per_second;
  settings.shift_hz = options.audio.shift_hz.value_or(mode.shift_hz);
  settings.tone_hz = options.audio.tone_hz;
  for (const reader::SignalLine& line : reader::read_passband(audio, rate, settings)) {
    std::printf("%ld %s\n", std::lround(line.tone_hz), line.line.text.c_str());
  }
  return 0;
}

}  // namespace torvak
