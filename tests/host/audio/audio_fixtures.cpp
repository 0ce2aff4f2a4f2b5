// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_fixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>

#include "host/audio/resampler.h"
#include "host/audio/sound_file.h"
#include "tables/glyph_table.h"

namespace torvak::test {

// Makes test signals from text, spoils them in controlled ways and reads them back through the
// audio detector. Text becomes half-dots, then timed key changes, then a sampled tone, which can
// be mixed, faded, shifted or given noise before it is written as a sound file. DetectorReader
// plays such a file into a detector and keeps it fed just ahead of each reading. Its on/off
// readings are one per station tick, so the sent half-dots are first stretched to ticks and then
// compared at a given or a searched shift.
std::vector<bool> hell_half_dots(const std::string& text) {
  GlyphTable font;
  build_glyph_table(font);
  std::vector<bool> half_dots;
  const auto add = [&](const char* digits) {
    // Each digit packs two half-dots, bit 1 before bit 0, so '2' gives on, off and '1' gives off,
    // on. The first character outside '0' to '3', the terminator included, ends the glyph.
    for (const char* d = digits; *d >= '0' && *d <= '3'; ++d) {
      half_dots.push_back(((*d - '0') & 2) != 0);  // the lower half-dot first
      half_dots.push_back(((*d - '0') & 1) != 0);
    }
  };
  for (const char c : text) {
    // The cast keeps a character above 127 from becoming a negative index where char is signed. A
    // character with an empty glyph is sent as slot 0.
    const char* glyph = font.slot[static_cast<uint8_t>(c)];
    add(glyph[0] != '\0' ? glyph : font.slot[0]);
    add(font.slot[1]);
  }
  return half_dots;
}

std::vector<ToneChange> edges_of(const std::vector<bool>& half_dots, double start_s,
                                 double half_dot_s) {
  std::vector<ToneChange> edges;
  bool on = false;
  // The loop runs one step past the end, where the key counts as up, so a text ending keyed still
  // gets its closing edge. Half-dots 1 1 0 1 give on at 0, off at 2, on at 3 and off at 4.
  for (size_t n = 0; n <= half_dots.size(); ++n) {
    const bool now = n < half_dots.size() && half_dots[n];
    if (now != on) {
      // Each time is worked out from n rather than by adding half-dots up, so the rounding to
      // whole cycles does not build up over a long text.
      edges.push_back({cycles_of(start_s + static_cast<double>(n) * half_dot_s), now, true});
      on = now;
    }
  }
  return edges;
}

std::vector<float> keyed_tone(const std::vector<ToneChange>& edges, int rate, double seconds,
                              double tone_hz, double amplitude, double edge_ms, double shift_hz) {
  // The tone is rendered at 16-bit full scale and scaled to the amplitude afterwards, so a weak
  // signal has the same relative rounding error as a strong one.
  KeyedTone tone(rate, tone_hz, shift_hz, 32767);
  const auto edge_cycles = static_cast<int32_t>(std::lround(edge_ms * 1e-3 * kTimerInputHz));
  std::vector<ToneChange> changes;
  for (ToneChange change : edges) {
    change.edge_cycles = edge_cycles;
    changes.push_back(change);
  }
  std::vector<int16_t> samples(static_cast<size_t>(std::llround(seconds * rate)));
  tone.render(samples, changes);
  std::vector<float> sound(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    sound[i] = static_cast<float>(samples[i] / 32767.0 * amplitude);
  }
  return sound;
}

void add_noise(std::vector<float>& sound, double rms, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, rms);
  for (float& s : sound) s += static_cast<float>(normal(random));
}

// The ratio is taken in a 2500 Hz band, while white noise spreads up to rate / 2, so the total
// noise power is larger by that proportion. At 8000 Hz the factor is 1.6: a mean power of 0.04 at
// 10 dB gives 0.004 in the band, 0.0064 in all and an rms of 0.08. The window must start inside
// the sound and hold at least one sample, as its length is the divisor.
double noise_rms_for(const std::vector<float>& sound, int rate, double from_s, double to_s,
                     double snr_db) {
  const auto first = static_cast<size_t>(from_s * rate);
  const auto end = std::min(sound.size(), static_cast<size_t>(to_s * rate));
  double power = 0;
  for (size_t i = first; i < end; ++i) power += static_cast<double>(sound[i]) * sound[i];
  power /= static_cast<double>(end - first);
  const double in_band = power / std::pow(10.0, snr_db / 10);
  return std::sqrt(in_band * (rate / 2.0) / 2500.0);
}

std::vector<float> watterson(const std::vector<float>& sound, int rate, double tone_hz,
                             double delay_ms, double spread_hz, uint32_t seed) {
  // Each gain a sum of sinusoids with Gaussian frequencies and random phases: a
  // Gaussian Doppler spectrum, and close to a complex Gaussian process.
  constexpr int kSinusoids = 32;
  std::mt19937 random(seed);
  // The standard deviation is half the spread, so spread_hz is the two-sigma width of the Doppler
  // spectrum.
  std::normal_distribution<double> doppler(0.0, spread_hz / 2);
  std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
  struct Path {
    std::array<double, kSinusoids> hz{};
    std::array<double, kSinusoids> phase{};
  };
  std::array<Path, 2> paths;
  for (Path& path : paths) {
    for (int m = 0; m < kSinusoids; ++m) {
      path.hz[static_cast<size_t>(m)] = doppler(random);
      path.phase[static_cast<size_t>(m)] = phase(random);
    }
  }
  const auto gain = [&](const Path& path, double t) {
    std::complex<double> g;
    for (size_t m = 0; m < kSinusoids; ++m) {
      g += std::polar(1.0, 2 * std::numbers::pi * path.hz[m] * t + path.phase[m]);
    }
    // The 32 unit sinusoids have a mean power of 32 together. Dividing the amplitude by the root
    // of 64 leaves 0.5 for each path, so the two paths keep the sound's power on average.
    return g / std::sqrt(2.0 * kSinusoids);  // half the power each
  };
  // Reads outside the sound give silence: the delayed path asks for samples before the start, and
  // the quadrature for samples past the end.
  const auto at = [&](int64_t n) {
    return n >= 0 && n < static_cast<int64_t>(sound.size()) ? sound[static_cast<size_t>(n)] : 0.0f;
  };
  const auto delay = static_cast<int64_t>(std::lround(delay_ms * 1e-3 * rate));
  // A quarter period in whole samples, 2 at 8000 Hz and 1000 Hz. It stands in for the quadrature
  // only for sound close to tone_hz.
  const auto quarter = static_cast<int64_t>(std::lround(rate / tone_hz / 4));
  std::vector<float> faded(sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    const auto n = static_cast<int64_t>(i);
    const double t = static_cast<double>(i) / rate;
    // Re{g a(t)} = Re g x(t) - Im g x^(t); x^(t), the quadrature, is x a quarter period on.
    const std::complex<double> g1 = gain(paths[0], t);
    const std::complex<double> g2 = gain(paths[1], t);
    faded[i] = static_cast<float>(g1.real() * at(n) - g1.imag() * at(n + quarter) +
                                  g2.real() * at(n - delay) - g2.imag() * at(n - delay + quarter));
  }
  return faded;
}

std::vector<float> frequency_shifted(const std::vector<float>& sound, int rate, double tone_hz,
                                     double offset_hz, double drift_hz_per_s) {
  // cos(w t + p) = x(t) cos p + x(t + T/4) sin p, for x(t) = cos(w t).
  const auto quarter = static_cast<size_t>(std::lround(rate / tone_hz / 4));
  std::vector<float> shifted(sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The phase is the integral of the offset, hence the half in the drift term. With 10 Hz and 2
    // Hz/s, 3 s in, it has made 30 + 9 = 39 turns.
    const double phase = 2 * std::numbers::pi * (offset_hz * t + 0.5 * drift_hz_per_s * t * t);
    const double ahead = i + quarter < sound.size() ? sound[i + quarter] : 0.0;
    shifted[i] = static_cast<float>(sound[i] * std::cos(phase) + ahead * std::sin(phase));
  }
  return shifted;
}

std::vector<uint8_t> converter_picture(DetectorReader& reader, double from_s, double half_dot_s,
                                       size_t count) {
  std::vector<uint8_t> picture;
  for (size_t k = 0; k < count; ++k) {
    // Two readings per half-dot, at a quarter and three quarters of it, so none falls on an edge.
    const double s = reader.strength(from_s + (static_cast<double>(k) + 0.5) * half_dot_s / 2);
    // Strength 0.5 gives 140. Anything up to about 0.033 gives 0, and from about 0.883 the value
    // stays at 255.
    picture.push_back(static_cast<uint8_t>(std::clamp(std::lround(300 * s - 10), 0L, 255L)));
  }
  return picture;
}

// Takes the highest correlation over the shifts tried, so a constant gain or offset between the
// pictures does not matter. Keep max_shift small against the length: an overlap of a few samples
// can correlate highly by chance.
double picture_similarity(const std::vector<uint8_t>& got, const std::vector<uint8_t>& reference,
                          int max_shift) {
  double best = -1;
  for (int shift = -max_shift; shift <= max_shift; ++shift) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      const auto j = static_cast<int64_t>(i) + shift;
      if (j < 0 || j >= static_cast<int64_t>(got.size())) continue;
      const double a = reference[i], b = got[static_cast<size_t>(j)];
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, n += 1;
    }
    const double cov = sab - sa * sb / n;
    const double spread = std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
    // Without overlap the spread is not a number, and with a flat picture it is 0. Both fail this
    // test, and if no shift passes, the result is -1.
    if (spread > 0) best = std::max(best, cov / spread);
  }
  return best;
}

void mix_into(std::vector<float>& sound, const std::vector<float>& other) {
  for (size_t i = 0; i < std::min(sound.size(), other.size()); ++i) sound[i] += other[i];
}

void write_sound(const std::filesystem::path& path, const std::vector<float>& sound, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  // Float samples let a mix that goes beyond 1.0 be stored without clipping.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  sf_write_float(file, sound.data(), static_cast<sf_count_t>(sound.size()));
  sf_close(file);
}

std::vector<float> read_sound(const std::filesystem::path& path, int& rate) {
  std::string error;
  const std::unique_ptr<SoundFile> file = SoundFile::open(path, error);
  if (!file) throw std::runtime_error("cannot read " + path.string() + ": " + error);
  rate = file->sample_rate();
  std::vector<float> sound;
  std::vector<float> block(SoundFile::kBlockFrames);
  while (const size_t n = file->read(block))
    sound.insert(sound.end(), block.begin(), block.begin() + static_cast<long>(n));
  return sound;
}

std::vector<float> resample(const std::vector<float>& sound, double from_rate, double to_rate) {
  Resampler resampler(from_rate, to_rate, Resampler::Quality::kHigh);
  std::vector<float> out(resampler.max_output(sound.size()));
  size_t n = resampler.process(sound, out);
  while (const size_t more = resampler.flush(std::span(out).subspan(n))) n += more;
  out.resize(n);
  return out;
}

DetectorReader::DetectorReader(const std::filesystem::path& file,
                               const DetectorSettings& settings) {
  std::string error;
  std::unique_ptr<SoundFile> sound = SoundFile::open(file, error);
  if (!sound) throw std::runtime_error("cannot read " + file.string() + ": " + error);
  detector_ = AudioDetector::from_file(std::move(sound), settings);
  // The receive value with D7 high is written before any reading, so the status line shows the
  // on/off detector and not a conversion pulse.
  detector_->data_written(0, 0xF9);
  detector_->status(0);
}

void DetectorReader::advance_to(int64_t cycles) {
  // As a headless run feeds it: every 0.1 s, 0.3 s ahead.
  while (laid_out_ <= cycles) {
    // The mark moves before the pump, so on return the sound is laid out at least 0.3 s past the
    // time asked for. The mark only grows, and an earlier time pumps nothing.
    laid_out_ += kTimerInputHz / 10;
    detector_->pump(laid_out_ + kTimerInputHz * 3 / 10);
  }
}

float DetectorReader::strength(double file_s) {
  const int64_t at = AudioDetector::kFileStartCycles + cycles_of(file_s);
  advance_to(at);
  return detector_->strength(at);
}

std::vector<bool> DetectorReader::on_off(double from_s, double seconds) {
  std::vector<bool> heard;
  const int64_t from = AudioDetector::kFileStartCycles + cycles_of(from_s);
  const int64_t ticks = cycles_of(seconds) / kTickCycles;
  for (int64_t k = 0; k < ticks; ++k) {
    // Reading in mid-tick keeps half a tick, 1217 of 2434 cycles, from the edges of a text that
    // starts on this grid. Bit 5 low means signal.
    const int64_t at = from + k * kTickCycles + kTickCycles / 2;
    advance_to(at);
    heard.push_back((detector_->status(at) & 0x20) == 0);
  }
  return heard;
}

double agreement(const std::vector<bool>& got, const std::vector<bool>& expected, int shift) {
  size_t same = 0, count = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const auto j = static_cast<int64_t>(i) + shift;
    // Pairs beyond either end are left out and do not count as errors, so a small overlap can
    // still score 1. With no overlap the result is 0.
    if (j < 0 || j >= static_cast<int64_t>(expected.size())) continue;
    same += got[i] == expected[static_cast<size_t>(j)] ? 1 : 0;
    ++count;
  }
  return count == 0 ? 0.0 : static_cast<double>(same) / static_cast<double>(count);
}

int best_shift(const std::vector<bool>& got, const std::vector<bool>& expected, int centre,
               int range) {
  int best = 0;
  double best_agreement = -1;
  for (int shift = centre - range; shift <= centre + range; ++shift) {
    const double a = agreement(got, expected, shift);
    // Only a strictly better score replaces the best, so among equal shifts the lowest wins.
    // Starting from -1 lets even a score of 0 be taken.
    if (a > best_agreement) {
      best_agreement = a;
      best = shift;
    }
  }
  return best;
}

std::vector<bool> on_ticks(const std::vector<bool>& half_dots) {
  std::vector<bool> on;
  // A half-dot lasts two station ticks: on, off becomes on, on, off, off.
  for (const bool keyed : half_dots) on.insert(on.end(), 2, keyed);
  return on;
}

}  // namespace torvak::test
