// SPDX-License-Identifier: GPL-3.0-or-later
// Files of the computer the station runs on, opened so that nothing blocks and written so
// that nothing is lost: the DOS files and every file the hosts read or write go through
// these.
//
// Only regular files are had: a FIFO, a device or a directory is refused before a byte is
// read or written (a FIFO opens without waiting for its other end, and is refused then), so
// that no open or read can stall the station or run forever.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace torvak {

// Station text files (Torvak.ini, message files) larger than this are refused: far more than
// any of them holds (a message file this long takes days to send), and little to keep in
// memory.
inline constexpr int64_t kMaxTextFileBytes = int64_t{1} << 20;

// A regular file opened, or why not.
struct OpenedFile {
  int fd = -1;
  int error = 0;  // errno of an open that failed (ENOENT: no such file)
  // Set when the file exists but is not one to have: "is a FIFO", "is a device",
  // "is a directory", "is larger than 1 MiB".
  std::string refusal;
  // The reason as one clause: the refusal, or the error's text.
  std::string reason() const;
};

// Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...), close-on-exec
// and without blocking; refuses anything but a regular file, and one of more than `max_bytes`
// (negative: any size). The descriptor blocks again once had.
OpenedFile open_regular(const std::filesystem::path& path, int flags, int64_t max_bytes = -1);

// The rest of an opened file, which it closes; nothing, with the reason set in `file`, when
// it cannot be read or holds more than `max_bytes` (negative: any number).
std::optional<std::string> read_all(OpenedFile& file, int64_t max_bytes);

// The whole of a regular file of at most `max_bytes`; nothing, with the reason in `error`.
std::optional<std::string> read_regular(const std::filesystem::path& path, int64_t max_bytes,
                                        std::string& error);

// The refusal for what `mode` (from stat) is, "" for a regular file.
std::string refusal_for(mode_t mode);

// "torvak: PATH WHY: not opened" on stderr, the first time in the process for each:
// a station that opens a refused file again (every screen of a render, each Alt+1) says so
// once.
void report_refused(const std::filesystem::path& path, const std::string& why);

// A file written under a temporary name beside its target and renamed over it once
// complete: a failure or a killed process leaves whatever file had the name before (a
// killed one also leaves the temporary file, ".NAME.PID-N.tmp"). A target that is a
// symbolic link has the file it points to replaced; one that is not a regular file is
// refused. The new file keeps the old one's permissions (and owner, where allowed).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // not committed: the temporary file is removed
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False with the reason in `error` when the target is refused or no temporary file can
  // be made beside it.
  bool open(const std::filesystem::path& target, std::string& error);
  std::FILE* stream() const { return stream_; }
  // Flushes the file to the disk and renames it over the target; false with the reason
  // when any of it failed, the target then left as it was.
  bool commit(std::string& error);
  // The same, but gives the file the name `target` only if no file has it (the file stays
  // temporary, and `taken` is set, when one has); the target given to open() is not used.
  bool commit_new(const std::filesystem::path& target, bool& taken, std::string& error);
  // Removes the temporary file unless committed.
  void discard();
  // The file the name of which it takes (a link's own file).
  const std::filesystem::path& target() const { return target_; }

 private:
  bool flush(std::string& error);

  std::FILE* stream_ = nullptr;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
};

}  // namespace torvak
