// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "program/program.h"

namespace torvak {

namespace {

struct Limits {
  double lo;
  double hi;
};

// Ticks per symbol as the station derives it (the resolution is limited first).
int16_t ticks_per_symbol(const Settings& s) { return static_cast<int16_t>(2 * s.resolution); }

// The tick period must give a counter-0 divisor of at most 65535, and a tick
// count for the one-second tune (signed 16 bits) that fits.
constexpr double kTickMsMin = 0.0306;
constexpr double kTickMsMax = 54.9;

Limits symbolrate_limits(const Settings& s) {
  const double ticks = ticks_per_symbol(s);
  return {kTickMsMin * ticks, kTickMsMax * ticks};
}

// The dash, three dots long, is counted down in 16 bits: a dot may last at most
// 21845 ticks. Above the upper bound the line would no longer be read back whole.
constexpr double kDotTicksMax = 21845.0;
constexpr double kWpmMax = 1e18;

Limits wpm_limits(const Settings& s) {
  const float tick_ms = s.symbolrate_ms / static_cast<float>(ticks_per_symbol(s));
  return {1200.0 / tick_ms / kDotTicksMax, kWpmMax};
}

// A whole-number setting: a 16-bit word, or a choice stored as one.
struct WholeField {
  int16_t (*get)(const Settings&);
  void (*set)(Settings&, int16_t);
  explicit operator bool() const { return get != nullptr; }
};

template <auto kField>
constexpr WholeField whole() {
  using Value = std::remove_cvref_t<decltype(std::declval<Settings&>().*kField)>;
  return {[](const Settings& s) { return static_cast<int16_t>(s.*kField); },
          [](Settings& s, int16_t value) { s.*kField = static_cast<Value>(value); }};
}

// One line of the settings file. A whole-number setting has fixed limits (the
// full 16-bit range where the station runs with any value); a real one has
// limits that follow from the settings already limited.
struct SettingLine {
  const char* format;
  WholeField whole = {};
  int16_t lo = INT16_MIN;
  int16_t hi = INT16_MAX;
  float Settings::*real = nullptr;
  Limits (*real_limits)(const Settings&) = nullptr;
};

constexpr SettingLine kLines[] = {
    {.format = "Videomode    (0-3):  %i \n",
     .whole = whole<&Settings::videomode>(),
     .lo = 0,
     .hi = 3},
    {.format = "Symbolrate 8.163ms:  %f \n",
     .real = &Settings::symbolrate_ms,
     .real_limits = symbolrate_limits},
    {.format = "Resolution   (1-4):  %i \n",
     .whole = whole<&Settings::resolution>(),
     .lo = 1,
     .hi = 4},
    // Negative spacing overlaps the lines and wraps the raster's unsigned positions.
    {.format = "Row Space    (0-9):  %i \n", .whole = whole<&Settings::row_space>(), .lo = 0},
    {.format = "Wpm (CW)          :  %f \n", .real = &Settings::wpm, .real_limits = wpm_limits},
    // 1193181 / 19 is the largest counter-2 divisor that fits 16 bits.
    {.format = "Tone_freq     (Hz):  %i \n", .whole = whole<&Settings::tone_freq>(), .lo = 19},
    {.format = "Screen green(0-63):  %i \n", .whole = whole<&Settings::screen_green>()},
    {.format = "Screen blue (0-63):  %i \n", .whole = whole<&Settings::screen_blue>()},
    {.format = "Screen red  (0-63):  %i \n", .whole = whole<&Settings::screen_red>()},
    {.format = "Text green  (0-63):  %i \n", .whole = whole<&Settings::text_green>()},
    {.format = "Text blue   (0-63):  %i \n", .whole = whole<&Settings::text_blue>()},
    {.format = "Text red    (0-63):  %i \n", .whole = whole<&Settings::text_red>()},
    {.format = "Detector     (0-1):  %i \n",
     .whole = whole<&Settings::detector>(),
     .lo = 0,
     .hi = 1},
    {.format = "AD_offset(100-150):  %i \n", .whole = whole<&Settings::ad_offset>()},
    {.format = "F6 Tone_on   (0-1):  %i \n", .whole = whole<&Settings::tone_on>()},
    {.format = "F7 Inv screen(0-1):  %i \n",
     .whole = whole<&Settings::inv_screen>(),
     .lo = 0,
     .hi = 1},
    {.format = "F8 Det Scale (0-2):  %i \n",
     .whole = whole<&Settings::det_scale>(),
     .lo = 0,
     .hi = 2},
    {.format = "F9 Extra res (0-1):  %i \n", .whole = whole<&Settings::extra_res>()},
};

constexpr const char* kExplanation[] = {
    "=========================================\n",
    "Videomode 0: VGA 480*640 16 grey levels. \n",
    "Videomode 1: SVGA 480*640 64 grey levels. \n",
    "Videomode 2: SVGA 600*800 64 grey levels. \n",
    "Videomode 3: SVGA 768*1024 64 grey levels. \n",
    "Symbolrate 8.163 ms for standard Feldhell.\n",
    "2xResolution value is pixels per Symbol.\n",
    "Row space is space between two Hell display lines.\n",
    "Screen / Text colors: Text color only active in SVGA.\n",
    "Detector: 0 for on/off ZENTO detector 1 for A/D converter.\n",
    "AD-offset is A/D converter value for black.\n",
    "F6, F7, F8, F9 are stored here at program end.\n",
};

constexpr std::size_t kValueColumn = kSettingsValueColumn;
constexpr int kLineChars = kSettingsLineChars;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* settings_line_format(size_t line) {
  return line < std::size(kLines) ? kLines[line].format : nullptr;
}

int16_t decimal_int16(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  for (; is_digit(*text); ++text)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

float decimal_float(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // Only the decimal form is read (no hexadecimal, no inf or nan): copy the
  // longest decimal number at the start and convert that.
  const char* end = text;
  if (*end == '+' || *end == '-') ++end;
  const char* mantissa = end;
  while (is_digit(*end)) ++end;
  if (*end == '.') {
    ++end;
    while (is_digit(*end)) ++end;
  }
  if (end - mantissa == 0 || (end - mantissa == 1 && *mantissa == '.')) return 0.0f;
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (is_digit(*exponent)) {
      end = exponent;
      while (is_digit(*end)) ++end;
    }
  }
  char number[kLineChars + 1] = {};
  std::memcpy(number, text,
              std::min<std::size_t>(static_cast<std::size_t>(end - text), sizeof number - 1));
  // Held to the float range first: converting a larger double to float is undefined.
  const double value = std::strtod(number, nullptr);
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

void limit_settings(Settings& s) {
  // Whole numbers first: the limits of the real ones follow from them.
  for (const SettingLine& line : kLines) {
    if (line.whole) line.whole.set(s, std::clamp(line.whole.get(s), line.lo, line.hi));
  }
  for (const SettingLine& line : kLines) {
    if (!line.real) continue;
    const Limits limits = line.real_limits(s);
    float& value = s.*line.real;
    if (value < limits.lo) value = static_cast<float>(limits.lo);
    if (value > limits.hi) value = static_cast<float>(limits.hi);
  }
}

void load_settings(Program& p) {
  const int16_t file = p.pc.file_open(kSettingsFileName, "rt");
  if (file < 0) return;
  char* line = p.shell.line_buf;
  for (const SettingLine& setting : kLines) {
    if (p.pc.file_eof(file)) continue;
    if (!p.pc.file_read_line(file, line, kLineChars + 1)) continue;
    // A line too short for a value field reads as an empty field.
    const char* field = std::strlen(line) > kValueColumn ? line + kValueColumn : "";
    if (setting.whole) {
      setting.whole.set(p.settings, decimal_int16(field));
    } else {
      p.settings.*setting.real = decimal_float(field);
    }
  }
  p.pc.file_close(file);
  limit_settings(p.settings);
}

void save_settings(Program& p) {
  const int16_t file = p.pc.file_open(kSettingsFileName, "wt");
  if (file < 0) return;
  char* line = p.shell.line_buf;
  const std::size_t size = sizeof p.shell.line_buf;
  for (const SettingLine& setting : kLines) {
    if (setting.whole) {
      std::snprintf(line, size, setting.format, static_cast<int>(setting.whole.get(p.settings)));
    } else {
      std::snprintf(line, size, setting.format, static_cast<double>(p.settings.*setting.real));
    }
    p.pc.file_write_text(file, line);
  }
  for (const char* text : kExplanation) p.pc.file_write_text(file, text);
  p.pc.file_close(file);
}

}  // namespace torvak
