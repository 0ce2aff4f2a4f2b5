// SPDX-License-Identifier: GPL-3.0-or-later
// torvak --list-audio: the sound devices by the names --rx-audio and --tx-audio take.
#include <cstdio>

#include "app/options.h"
#include "host/live/audio_devices.h"

namespace torvak {

namespace {
// Prints one heading and its names, two spaces in, in the order given. An empty vector sends
// nothing through the loop, so the line after it tells the user that the search ran and found no
// device.
void list(const char* heading, const std::vector<std::string>& names) {
  std::printf("%s\n", heading);
  for (const std::string& name : names) std::printf("  %s\n", name.c_str());
  if (names.empty()) std::printf("  (none found)\n");
}
}  // namespace

int run_list_audio() {
  std::string error;
  // Only a missing driver is a failure, with status 1; a driver without devices prints both
  // headings and returns 0.
  const std::optional<SoundDevices> devices = list_sound_devices(error);
  if (!devices) {
    std::fprintf(stderr, "torvak: no sound driver: %s\n", error.c_str());
    return 1;
  }
  std::printf("Sound driver: %s\n", devices->driver.c_str());
  list("Capture devices (--rx-audio NAME, or default):", devices->capture);
  list("Playback devices (--tx-audio NAME, or default):", devices->playback);
  std::printf("A name with spaces goes in quotes: --rx-audio \"Monitor of Built-in Audio\"\n");
  return 0;
}

}  // namespace torvak
