// SPDX-License-Identifier: GPL-3.0-or-later
// A capture file as any bytes, replayed from the start menu with the replay keys (the
// skips, F7 to F9, and F11, which captures into the very file being replayed), on a disk
// that may fill. The keys pressed and the room on the disk are read from the file's
// first bytes.
#include <cstdint>

#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak::fuzz;
  Session s;
  s.m.dir.write("Torvak.ini", quick_settings("16.000000"));
  s.m.dir.write("HELLRX1.HRX", bytes_of(data, size));
  if (size > 8 && (data[8] & 1) != 0) s.m.pc.set_disk_free(data[8] * 4);
  double t = s.start_replay(1.1, "HELLRX1.HRX");
  static constexpr const char* kKeys[] = {"F1", "F2", "F3", "F4", "F7", "F8", "F9", "F11"};
  for (size_t i = 0; i < size && i < 8; ++i) s.press(t += 0.1, kKeys[data[i] & 7]);
  s.watch(t, t + 0.5, 0.05);
  s.finish(t + 0.5);
  return 0;
}
