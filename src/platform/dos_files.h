// SPDX-License-Identifier: GPL-3.0-or-later
// DOS files in one working directory.
//
// Names are looked up without regard to case, as DOS does: an existing file is found
// whatever the case of the name asked for; a new file takes the name as spelled.
// A name is a plain file name: one with a path separator, or empty, "." or "..", is
// refused, so nothing outside the working directory can be reached.
// Text mode ("rt", "wt") stores a line end as CR LF and reads CR LF as LF; a code 26
// ends a text file. "rb" reads and "ab" appends bytes untranslated.
//
// Appended bytes (a capture) go to the system as each is written, so a full disk fails
// the very write that does not fit and every byte written is in the file at once. A
// text file being written ("wt") is a new file beside the old one that takes its name
// when closed, and only if every byte written was kept: a full disk or a process that
// ends first leaves the old file as it was; a close that cannot keep what was written
// fails like a write.
//
// Only regular files open: a name that is a FIFO, a device or a directory, or a text
// file to read larger than kMaxTextFileBytes, fails to open as a missing file does, with
// one line on stderr saying why; nothing waits on a FIFO.
//
// A file the host views (FileView) is read from the view's bytes and written through
// it when closed; everything else about it is as for any file.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/safe_file.h"

namespace torvak {

class FileView;

class DosFiles {
 public:
  // DOS's first five handles are its standard devices; a program gets the rest of 20.
  static constexpr int kFirstHandle = 5;
  static constexpr int kHandles = 20;

  explicit DosFiles(std::filesystem::path workdir, FileView* view = nullptr)
      : workdir_(std::move(workdir)), view_(view) {}
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  int16_t open(const char* name, const char* mode);
  bool read_line(int16_t handle, char* buffer, int size);
  int read_byte(int16_t handle);
  bool write_text(int16_t handle, const char* text);
  bool write_byte(int16_t handle, uint8_t value);
  bool eof(int16_t handle);
  // False when the file could not be closed with everything written to it kept.
  bool close(int16_t handle);

  // Bytes that writes may still add to the disk; negative means no limit.
  void set_disk_free(int64_t bytes) { disk_free_ = bytes; }

 private:
  // Which file of the system a stream reads: the same device and inode is the same file.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  struct File {
    std::FILE* stream = nullptr;
    bool text = false;
    bool writing = false;
    bool at_end = false;  // the end-of-file indicator: a read met the end
    bool moved = false;   // a byte has been read: the stream is past its start
    bool viewed = false;  // written through the view when closed
    bool failed = false;  // a write was refused: a text file written keeps its old bytes
    Identity identity;
    ReplacingFile replacing;  // "wt": the new file, `stream` its stream
  };
  struct Entry {
    std::filesystem::path path;
    bool exists = false;
    std::string refusal;  // why the file that exists is not had ("is a FIFO"), or ""
    Identity identity;
  };
  File* file(int16_t handle);
  // The directory entry matching `name` without regard to case, or the name as spelled
  // when there is none.
  Entry resolve(const char* name) const;
  // Opens the entry's file into `f` for the mode; false when it cannot be had.
  static bool open_stream(File& f, const Entry& entry, const char* mode);
  // A stream holding what the view shows of `name` (opened "rt"), or taking what the
  // program writes to it ("wt"); nullptr when the program is to find no file.
  std::FILE* open_viewed(const char* name, bool writing) const;
  // Writes what the program wrote through the view to the disk; false when the disk
  // did not take it.
  bool store_viewed(std::FILE* written) const;
  static void release(File& f);
  int get(File& f);
  bool put(File& f, uint8_t value);

  std::filesystem::path workdir_;
  FileView* view_;
  int64_t disk_free_ = -1;
  std::array<File, kHandles - kFirstHandle> files_{};
  // The stream of the read file closed last, kept open: a replay at its end closes and
  // opens its file again, every other tick when the file is empty, and opening the
  // same file again then only rewinds it.
  File parked_;
};

}  // namespace torvak
