// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/keyed_text.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "host/reader/learnt_fonts.h"
#include "tables/glyph_table.h"

namespace torvak::reader::test {

namespace {

// Turns text into audio samples in two stages and can then impair the result. key_half_dots lays
// glyphs out as columns of kColumnRows booleans, lowest bit first, and tone_of stretches that
// sequence over time as a keyed or frequency-shifted tone. add_noise and add_fading change the
// samples in place, with generators seeded by the caller so that a run repeats. Noise is scaled to
// the power it finds in the buffer and fading multiplies whatever is there, so fading goes before
// noise if the noise is to stay steady.
void add_column(std::vector<bool>& out, uint16_t rows) {
  for (int r = 0; r < kColumnRows; ++r) out.push_back(((rows >> r) & 1u) != 0);
}

const LearntFont* learnt(std::string_view name) {
  for (const LearntFont& font : kLearntFonts) {
    if (font.name == name) return &font;
  }
  return nullptr;
}

}  // namespace

// A font other than "table" must be a name in kLearntFonts. A character the learnt font has no
// glyph for adds just its two blank columns.
std::vector<bool> key_half_dots(const std::string& text, const Keying& keying) {
  std::vector<bool> out;
  if (keying.font == "table") {
    GlyphTable table;
    build_glyph_table(table);
    for (const char c : text) {
      const char* digits = table.slot[static_cast<unsigned char>(c)];
      // The glyph's digits end at the first character outside '0' to '3'; a last group of fewer
      // than seven is dropped.
      size_t count = 0;
      for (; digits[count] >= '0' && digits[count] <= '3'; ++count) {
      }
      for (size_t start = 0; start + 7 <= count; start += 7) {
        uint16_t rows = 0;
        for (size_t i = 0; i < 7; ++i) {
          const int value = digits[start + i] - '0';
          // A digit covers two rows, its 2 bit the lower-numbered one. With i = 3, '2' sets bit 6,
          // '1' sets bit 7 and '3' sets both.
          if ((value & 2) != 0) rows |= static_cast<uint16_t>(1u << (2 * i));
          if ((value & 1) != 0) rows |= static_cast<uint16_t>(2u << (2 * i));
        }
        add_column(out, rows);
      }
      add_column(out, 0);
      add_column(out, 0);
    }
    return out;
  }
  const LearntFont* font = learnt(keying.font);
  for (const char c : text) {
    if (c == ' ') {
      for (int i = 0; i < 5; ++i) add_column(out, 0);
      continue;
    }
    add_column(out, 0);
    for (const LearntGlyph& glyph : font->glyphs) {
      if (glyph.code != c) continue;
      for (int j = 0; j < glyph.width; ++j) add_column(out, glyph.columns[j]);
      break;
    }
    add_column(out, 0);
  }
  return out;
}

std::vector<float> tone_of(const std::vector<bool>& half_dots, const Keying& keying) {
  // Samples per half-dot, kept fractional so that timing does not drift: 8000 / 245 is about
  // 32.65, and a positive ppm shortens it.
  const double half_dot = keying.rate / (keying.half_dots_per_second * (1 + keying.ppm * 1e-6));
  const auto lead = static_cast<size_t>(keying.lead_seconds * keying.rate);
  const auto length =
      static_cast<size_t>(static_cast<double>(half_dots.size()) * half_dot) + 2 * lead;
  std::vector<float> audio(length, 0.0f);
  if (keying.shift_hz > 0) {
    double phase = 0;
    for (size_t n = lead; n < length - lead; ++n) {
      const auto k = static_cast<size_t>(static_cast<double>(n - lead) / half_dot);
      const bool keyed = k < half_dots.size() && half_dots[k];
      // Summing the phase keeps the wave continuous when the frequency changes; computing it from
      // n at the new frequency would make it jump.
      phase += 2 * std::numbers::pi * (keying.tone_hz + (keyed ? -0.5 : 0.5) * keying.shift_hz) /
               keying.rate;
      audio[n] = static_cast<float>(keying.amplitude * std::sin(phase));
    }
    return audio;
  }
  // In samples: 2 ms at 8000 Hz gives 16.
  const double edge = keying.edge_ms * 1e-3 * keying.rate;
  // The envelope: each keyed run rises and falls over `edge` samples.
  std::vector<double> envelope(length, 0.0);
  for (size_t k = 0; k < half_dots.size();) {
    if (!half_dots[k]) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < half_dots.size() && half_dots[end]) ++end;
    double rise = static_cast<double>(lead) + static_cast<double>(k) * half_dot;
    double fall = static_cast<double>(lead) + static_cast<double>(end) * half_dot;
    // rise and fall mark where the ramps begin. Centred edges start half an edge before the
    // boundary; inside ones start the fall a whole edge early, so that it ends on the boundary.
    if (!keying.edges_inside) {
      rise -= edge / 2;
      fall -= edge / 2;
    } else {
      fall -= edge;
    }
    const auto first = static_cast<size_t>(std::max(0.0, std::floor(rise)));
    const auto last = std::min(length, static_cast<size_t>(std::ceil(fall + edge)) + 1);
    for (size_t n = first; n < last; ++n) {
      const double t = static_cast<double>(n);
      double level = 1;
      if (t < rise + edge)
        level =
            edge > 0
                ? 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp((t - rise) / edge, 0.0, 1.0))
                : 1;
      // Taking the smaller level lets a run too short for both ramps peak below full level.
      if (t > fall)
        level =
            std::min(level, edge > 0 ? 0.5 + 0.5 * std::cos(std::numbers::pi *
                                                            std::clamp((t - fall) / edge, 0.0, 1.0))
                                     : 0.0);
      // Neighbouring runs can overlap when edges are centred, and the larger level wins.
      envelope[n] = std::max(envelope[n], level);
    }
    k = end;
  }
  const double step = 2 * std::numbers::pi * keying.tone_hz / keying.rate;
  for (size_t n = 0; n < length; ++n) {
    audio[n] = static_cast<float>(keying.amplitude * envelope[n] *
                                  std::sin(step * static_cast<double>(n)));
  }
  return audio;
}

std::vector<float> key_text(const std::string& text, const Keying& keying) {
  return tone_of(key_half_dots(text, keying), keying);
}

// Expects audio longer than its two leads and still free of noise, since the power is measured
// here. The silent leads get noise too.
void add_noise(std::vector<float>& audio, const Keying& keying, double snr_db, uint64_t seed) {
  const auto lead = static_cast<size_t>(keying.lead_seconds * keying.rate);
  double power = 0;
  for (size_t n = lead; n + lead < audio.size(); ++n) power += double{audio[n]} * audio[n];
  power /= static_cast<double>(audio.size() - 2 * lead);
  // Noise over 0 .. rate/2 with this much in 2500 Hz.
  const double sigma = std::sqrt(power / std::pow(10, snr_db / 10) * (keying.rate / 2) / 2500);
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0, sigma);
  for (float& sample : audio) sample = static_cast<float>(sample + normal(random));
}

void add_fading(std::vector<float>& audio, const Keying& keying, double spread_hz, uint64_t seed) {
  constexpr int kPaths = 8;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::complex<double> rotation[kPaths];
  double phase[kPaths];
  for (int p = 0; p < kPaths; ++p) {
    // The turn per sample of one path, its frequency lying between -spread_hz and +spread_hz.
    rotation[p] =
        std::polar(1.0, 2 * std::numbers::pi * spread_hz *
                            std::cos(2 * std::numbers::pi * uniform(random)) / keying.rate);
    phase[p] = 2 * std::numbers::pi * uniform(random);
  }
  std::complex<double> path[kPaths];
  // Eight paths of power 1/8 each add up to a mean power of 1.
  for (int p = 0; p < kPaths; ++p) path[p] = std::polar(1.0 / std::sqrt(kPaths), phase[p]);
  for (float& sample : audio) {
    std::complex<double> gain{};
    for (int p = 0; p < kPaths; ++p) {
      gain += path[p];
      path[p] *= rotation[p];
    }
    // Only the magnitude is applied, so the tone's phase stays as it was.
    sample = static_cast<float>(sample * std::abs(gain));
  }
}

}  // namespace torvak::reader::test
