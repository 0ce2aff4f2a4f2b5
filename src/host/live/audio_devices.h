// SPDX-License-Identifier: GPL-3.0-or-later
// The sound devices SDL offers, by the names that open them (--rx-audio, --tx-audio).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvak {

// The capture (`capture`) or playback devices, SDL's audio being initialised.
std::vector<std::string> sdl_audio_devices(bool capture);
// The same in quotes, for a message: "\"A\", \"B\"", or "none found".
std::string quoted_audio_devices(bool capture);

struct SoundDevices {
  std::string driver;  // SDL's audio driver (SDL_AUDIODRIVER chooses one)
  std::vector<std::string> capture;
  std::vector<std::string> playback;
};

// Starts SDL's audio, lists its devices and stops it again; nothing, with the reason in
// `error`, when no sound driver starts.
std::optional<SoundDevices> list_sound_devices(std::string& error);

}  // namespace torvak
