// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/audio_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace torvak {

namespace {
bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}
}  // namespace

DetectorSettings AudioOptions::detector(int16_t resolution) const {
  const HellMode& m = hell_mode();
  return DetectorSettings{
      tone_hz.value_or(m.tone_hz), rx_ppm,     rx_ppm_auto,       shift_hz.value_or(m.shift_hz),
      m.half_dots_per_second,      resolution, afc.value_or(true)};
}

ToneSettings AudioOptions::transmitter(int16_t resolution) const {
  const HellMode& m = hell_mode();
  return ToneSettings{tx_rate,
                      tone_hz.value_or(m.tone_hz),
                      tx_edge_ms,
                      shift_hz.value_or(m.shift_hz),
                      m.half_dots_per_second,
                      resolution};
}

bool sound_file_name(const std::string& value) {
  return ends_with_ignoring_case(value, ".wav") || ends_with_ignoring_case(value, ".flac");
}

bool names_sound_file(const std::string& value) {
  if (sound_file_name(value)) return true;
  std::error_code error;
  return std::filesystem::is_regular_file(value, error);
}

}  // namespace torvak
