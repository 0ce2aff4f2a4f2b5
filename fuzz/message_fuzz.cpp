// SPDX-License-Identifier: GPL-3.0-or-later
// A message file as any bytes, fed by Alt+0 or Alt+1 into the transmit text while the
// station receives, sends in Feld-Hell or in Morse, with HOME and typing around it.
// The first byte picks the run; the rest is the file.
#include <cstdint>
#include <string>

#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak::fuzz;
  if (size == 0) return 0;
  const uint8_t run = data[0];
  const bool alt0 = (run & 0x10) != 0;
  Session s;
  s.m.dir.write("Torvak.ini", quick_settings("30.000000"));
  s.m.dir.write(alt0 ? "HELLMSG0.TXT" : "HELLMSG1.TXT", bytes_of(data + 1, size - 1));
  s.start_station(1.1);
  double t = 1.2;
  if ((run & 0x08) != 0) t = s.type(t, "ab");
  s.press(t, alt0 ? "ALT+0" : "ALT+1");
  static constexpr const char* kModeKey[] = {nullptr, "F2", "F3", "F4"};
  if (const char* key = kModeKey[run & 3]) s.press(t + 0.05, key);
  if ((run & 0x04) != 0) {
    s.press(1.8, "HOME");
    s.press(1.9, alt0 ? "ALT+0" : "ALT+1");
  }
  if ((run & 0x20) != 0) s.press(2.2, "BACKSPACE");
  if ((run & 0x40) != 0) s.press(2.3, (run & 1) != 0 ? "F3" : "F2");
  s.watch(1.15, 3.0, 0.01);
  s.finish(3.0);
  return 0;
}
