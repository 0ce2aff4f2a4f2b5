// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/audio/audio_options.h"
#include "shell/settings.h"

namespace torvak {

namespace {

namespace fs = std::filesystem;

// The names the program gives its files in the current directory.
constexpr std::string_view kStationFiles[] = {
    kSettingsFileName, "HELLMSG0.TXT", "HELLMSG1.TXT", "HELLMSG2.TXT", "HELLMSG3.TXT",
    "HELLMSG4.TXT",    "HELLMSG5.TXT", "HELLMSG6.TXT", "HELLMSG7.TXT", "HELLMSG8.TXT",
    "HELLMSG9.TXT",    "HELLRX1.HRX",  "HELLRX2.HRX"};

// Compares names without regard to letter case, so "hellrx1.hrx" matches "HELLRX1.HRX". Both ends
// are given to std::equal, so names of different lengths never match.
bool same_dos_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // toupper is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative, hence the casts.
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// A file as the options name it.
struct NamedFile {
  std::string what;  // "--tx-audio", "the station's file"
  fs::path given;
  fs::path name;  // absolute, links of the directories that exist followed
  // device and inode mean something only when this is true.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Keeps the path as given for messages, and gathers two identities for same_file: a resolved name,
// and device and inode when stat succeeds. stat follows links, so a link carries the identity of
// its target.
NamedFile named(std::string what, const fs::path& given) {
  NamedFile file{std::move(what), given, {}, false, 0, 0};
  std::error_code ec;
  // Accepts a path whose last parts do not exist yet, as with an output still to be created. The
  // error_code forms report failure without throwing.
  file.name = fs::weakly_canonical(fs::absolute(given, ec), ec);
  struct stat info {};
  if (::stat(given.c_str(), &info) == 0) {
    file.exists = true;
    file.device = info.st_dev;
    file.inode = info.st_ino;
  }
  return file;
}

// Device and inode settle it when both exist, which also catches hard and symbolic links.
// Otherwise only names can be compared: "out.wav" and "./out.wav", neither yet made, resolve to
// one name.
bool same_file(const NamedFile& a, const NamedFile& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.name == b.name;
}

struct Files {
  std::vector<NamedFile> inputs;   // read by the run (or driven: devices)
  std::vector<NamedFile> outputs;  // written by it
};

Files files_of(const HostOptions& options) {
  Files files;
  // An option left empty names no file and is skipped.
  const auto input = [&files](const char* what, const std::string& path) {
    if (!path.empty()) files.inputs.push_back(named(what, path));
  };
  input("--script", options.script);
  input("--settings", options.settings);
  input("--parport", options.parport);
  if (options.keying.ptt_line) input("--ptt", options.keying.ptt_line->device);
  if (options.keying.key_line) input("--key", options.keying.key_line->device);
  // Only a value starting with '/' is taken as a path here.
  if (options.keying.rig_port.starts_with('/')) input("--rig-port", options.keying.rig_port);
  // In a window, sound is a device unless it names a file.
  const AudioOptions& audio = options.audio;
  if (options.headless || names_sound_file(audio.rx_audio)) input("--rx-audio", audio.rx_audio);
  if (!options.render.empty()) input("--render's capture", options.render[0]);

  if (!options.port_log.empty()) files.outputs.push_back(named("--port-log", options.port_log));
  if (options.headless && !audio.tx_audio.empty()) {
    files.outputs.push_back(named("--tx-audio", audio.tx_audio));
  }
  // The second name is read only when there are two.
  if (options.render.size() == 2) files.outputs.push_back(named("--render", options.render[1]));
  return files;
}

// The station's files of the current directory that exist, by any spelling.
std::vector<NamedFile> station_files() {
  std::vector<NamedFile> found;
  std::error_code ec;
  // With the error_code, a directory that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view station : kStationFiles) {
      if (same_dos_name(name, station)) found.push_back(named("the station's file", name));
    }
  }
  return found;
}

// Why `output` may not be written, or "".
std::string refusal(const NamedFile& output, const Files& files) {
  const std::string said = output.what + " " + output.given.string();
  for (const NamedFile& input : files.inputs) {
    if (same_file(output, input)) {
      return said + " is the file of " + input.what + " " + input.given.string() +
             ": it would be overwritten";
    }
  }
  std::error_code ec;
  // Resolved the same way as NamedFile::name, so that the parent folder below can be compared
  // directly.
  const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
  const std::string name = output.name.filename().string();
  // Matches by name alone, so a station file's name is refused in the current directory even
  // before that file exists.
  for (const std::string_view station : kStationFiles) {
    if (output.name.parent_path() == here && same_dos_name(name, station)) {
      return said + " is the station's file " + std::string(station) + ": choose another name";
    }
  }
  // Catches what the name test cannot: an output elsewhere, or under another name, that links to
  // an existing station file.
  for (const NamedFile& station : station_files()) {
    if (same_file(output, station)) {
      return said + " is the station's file " + station.given.string() + ": choose another name";
    }
  }
  for (const NamedFile& other : files.outputs) {
    // The address test keeps an output from clashing with itself, so `output` must be an element
    // of files.outputs, not a copy.
    if (&other != &output && same_file(output, other)) {
      return said + " and " + other.what + " " + other.given.string() + " are the same file";
    }
  }
  return {};
}

}  // namespace

std::string check_files(const HostOptions& options) {
  const Files files = files_of(options);
  for (const NamedFile& output : files.outputs) {
    const std::string why = refusal(output, files);
    if (!why.empty()) return why;
  }
  if (!options.render.empty() && options.render_from > 0) {
    struct stat info {};
    // Only a regular file's size is a usable length; a capture that is missing or is a device
    // passes here. Offsets count from 0: with 1000 samples, 999 is accepted and 1000 refused.
    if (::stat(options.render[0].c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        options.render_from >= static_cast<uint64_t>(info.st_size)) {
      return "--from " + std::to_string(options.render_from) + " is past the end of " +
             options.render[0] + " (" + std::to_string(info.st_size) + " samples)";
    }
  }
  return {};
}

std::string check_script_output(const HostOptions& options, const std::string& path) {
  Files files = files_of(options);
  // Added to the list first, then passed by reference from it, as refusal's address test needs.
  files.outputs.push_back(named("the output", path));
  return refusal(files.outputs.back(), files);
}

}  // namespace torvak
