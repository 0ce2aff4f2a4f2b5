// SPDX-License-Identifier: GPL-3.0-or-later
// Torvak.ini as any bytes, through the station's loader at start-up, a station run with
// what it loaded, and the save at the way out. What was loaded must be within the
// ranges the station runs with, and the file written must read back to itself.
#include <cstdint>
#include <string>

#include "fuzz_session.h"
#include "shell/settings.h"

namespace torvak::fuzz {
namespace {

bool same(const Settings& a, const Settings& b) {
  return a.videomode == b.videomode && a.symbolrate_ms == b.symbolrate_ms &&
         a.resolution == b.resolution && a.row_space == b.row_space && a.wpm == b.wpm &&
         a.tone_freq == b.tone_freq && a.screen_green == b.screen_green &&
         a.screen_blue == b.screen_blue && a.screen_red == b.screen_red &&
         a.text_green == b.text_green && a.text_blue == b.text_blue && a.text_red == b.text_red &&
         a.detector == b.detector && a.ad_offset == b.ad_offset && a.tone_on == b.tone_on &&
         a.inv_screen == b.inv_screen && a.det_scale == b.det_scale && a.extra_res == b.extra_res;
}

}  // namespace
}  // namespace torvak::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak;
  using namespace torvak::fuzz;
  Session s;
  s.m.dir.write(kSettingsFileName, bytes_of(data, size));
  s.start_station(1.1);
  s.watch(1.2, 1.6, 0.05);
  s.finish(1.6);

  Settings limited = s.p.settings;
  limit_settings(limited);
  require(same(limited, s.p.settings), "loaded settings are within their ranges");

  const std::string written = s.m.dir.read(kSettingsFileName);
  Program again(s.m.pc);
  // "%f" keeps six decimals, so a small value may load a little off; written again,
  // it must give the same text.
  load_settings(again);
  save_settings(again);
  require(s.m.dir.read(kSettingsFileName) == written, "the saved file reads back to itself");
  return 0;
}
