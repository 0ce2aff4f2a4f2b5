// SPDX-License-Identifier: GPL-3.0-or-later
// The 18 persisted settings and the settings file Torvak.ini.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvak {

struct Program;

// What is plugged into the printer port's status line: an on/off detector or the
// pulse-width A/D converter.
enum class Detector : int16_t { kOnOff = 0, kConverter = 1 };

// Sharing map: written by the foreground (loaded at start-up; F6..F9 and Up/Down change
// theirs during a run with plain stores). The tick handler reads tone_on (set_line_state),
// detector and ad_offset (sampling); the last two stay as they are for a whole run.
struct Settings {
  int16_t videomode = 0;
  float symbolrate_ms = 8.163f;
  int16_t resolution = 2;
  int16_t row_space = 1;
  float wpm = 16.0f;
  int16_t tone_freq = 800;
  int16_t screen_green = 0;
  int16_t screen_blue = 32;
  int16_t screen_red = 0;
  int16_t text_green = 32;
  int16_t text_blue = 32;
  int16_t text_red = 32;
  Detector detector = Detector::kConverter;
  int16_t ad_offset = 110;
  int16_t tone_on = 0;
  int16_t inv_screen = 0;
  int16_t det_scale = 0;
  int16_t extra_res = 0;
};

inline constexpr const char* kSettingsFileName = "Torvak.ini";

// The file's layout: a line's format as the program writes it (nullptr past the last
// setting), the lines of the symbol rate and the resolution, the column where a value
// starts (after the label, its colon and one space) and the most a line read takes,
// its line end included.
const char* settings_line_format(size_t line);
inline constexpr size_t kVideomodeLine = 0;
inline constexpr size_t kSymbolrateLine = 1;
inline constexpr size_t kResolutionLine = 2;
inline constexpr size_t kSettingsValueColumn = 20;
inline constexpr int kSettingsLineChars = 49;

void load_settings(Program& p);
void save_settings(Program& p);

// Brings the settings that the station cannot run with to the nearest value it
// can run with; every other value stays as it is. load_settings applies it.
void limit_settings(Settings& s);

// A decimal number as the settings file and the start menu read it: blanks and
// tabs, an optional sign, digits up to the first other character (none: 0); the
// low 16 bits of the value.
int16_t decimal_int16(const char* text);
// White space, then a decimal floating-point number (sign, digits, fraction,
// exponent); 0 when there is none.
float decimal_float(const char* text);

}  // namespace torvak
