// SPDX-License-Identifier: GPL-3.0-or-later
// --data-dir: the folder the station's files live in, entered before anything is opened.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/options.h"
#include "host/audio/audio_options.h"

namespace torvak {

namespace {

namespace fs = std::filesystem;

// $XDG_DATA_HOME/torvak, else ~/.local/share/torvak; empty when there is no home. A
// relative $XDG_DATA_HOME is ignored, as the XDG base directories say.
fs::path user_data_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / "torvak";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == '\0') return {};
  return fs::path(home) / ".local" / "share" / "torvak";
}

// Files named on the command line are found from where the command was given.
void anchor(std::string& path) {
  if (!path.empty()) path = fs::absolute(path).string();
}

void anchor_command_line_paths(HostOptions& options) {
  anchor(options.script);
  anchor(options.port_log);
  anchor(options.parport);
  anchor(options.settings);
  for (std::string& path : options.render) anchor(path);
  if (options.keying.ptt_line) anchor(options.keying.ptt_line->device);
  if (options.keying.key_line) anchor(options.keying.key_line->device);
  for (std::string* sound : {&options.audio.rx_audio, &options.audio.tx_audio}) {
    if (names_sound_file(*sound)) anchor(*sound);
  }
}

}  // namespace

bool enter_data_dir(HostOptions& options, std::string& error) {
  if (!options.data_dir) return true;
  fs::path dir = *options.data_dir;
  std::error_code ec;
  if (dir.empty()) {
    dir = user_data_folder();
    if (dir.empty()) {
      error = "--data-dir: no home folder to keep the station's files in (set HOME)";
      return false;
    }
    if (!fs::exists(dir, ec) && !fs::create_directories(dir, ec)) {
      error = "cannot make the data folder " + dir.string() + ": " + ec.message();
      return false;
    }
  }
  if (!fs::is_directory(dir, ec)) {
    error = "--data-dir " + dir.string() +
            (fs::exists(dir, ec) ? ": not a directory" : ": no such directory");
    return false;
  }
  anchor_command_line_paths(options);
  if (chdir(dir.c_str()) != 0 || access(".", W_OK) != 0) {
    error = "cannot keep the station's files in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace torvak
