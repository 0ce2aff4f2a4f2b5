// The 18 persisted settings and the settings file Torvak.ini.
#pragma once

#include <cstdint>

namespace torvak {

struct Program;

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
  int16_t detector = 1;
  int16_t ad_offset = 110;
  int16_t tone_on = 0;
  int16_t inv_screen = 0;
  int16_t det_scale = 0;
  int16_t extra_res = 0;
};

inline constexpr const char* kSettingsFileName = "Torvak.ini";

void load_settings(Program& p);
void save_settings(Program& p);

}  // namespace torvak
