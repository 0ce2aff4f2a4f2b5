// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/audio_devices.h"

#include <SDL2/SDL.h>

#include "host/live/stderr_muted.h"

namespace torvak {

std::vector<std::string> sdl_audio_devices(bool capture) {
  std::vector<std::string> names;
  const int iscapture = capture ? 1 : 0;
  const int count = SDL_GetNumAudioDevices(iscapture);  // -1: the driver cannot tell
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, iscapture)) names.emplace_back(name);
  }
  return names;
}

std::string quoted_audio_devices(bool capture) {
  std::string names;
  for (const std::string& name : sdl_audio_devices(capture)) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  }
  return names.empty() ? "none found" : names;
}

std::optional<SoundDevices> list_sound_devices(std::string& error) {
  const StderrMuted muted;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return std::nullopt;
  }
  SoundDevices devices{SDL_GetCurrentAudioDriver(), sdl_audio_devices(true),
                       sdl_audio_devices(false)};
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return devices;
}

}  // namespace torvak
