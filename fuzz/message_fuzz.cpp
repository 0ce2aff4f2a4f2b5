// A message file as any bytes, fed by Alt+0 or Alt+1 into the transmit text while the
// station receives, sends in Feld-Hell or in Morse, with HOME and typing around it.
// The first byte picks the run; the rest is the file.
#include <cstdint>
#include <string>

#include "fuzz_session.h"

namespace {

// Resolution 1 and the on/off detector: the fewest ticks and the cheapest for a second.
constexpr const char* kQuickSettings =
    "Videomode    (0-3):  0 \r\nSymbolrate 8.163ms:  8.163000 \r\n"
    "Resolution   (1-4):  1 \r\nRow Space    (0-9):  1 \r\n"
    "Wpm (CW)          :  30.000000 \r\nTone_freq     (Hz):  800 \r\n"
    "Screen green(0-63):  0 \r\nScreen blue (0-63):  32 \r\n"
    "Screen red  (0-63):  0 \r\nText green  (0-63):  32 \r\n"
    "Text blue   (0-63):  32 \r\nText red    (0-63):  32 \r\n"
    "Detector     (0-1):  0 \r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak::fuzz;
  if (size == 0) return 0;
  const uint8_t run = data[0];
  const bool alt0 = (run & 0x10) != 0;
  Session s;
  s.m.dir.write("Torvak.ini", kQuickSettings);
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
