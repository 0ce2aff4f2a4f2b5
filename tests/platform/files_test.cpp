// SPDX-License-Identifier: GPL-3.0-or-later
// DOS files: case-insensitive names, text and binary modes, refused names, a full
// disk, the handle table, a file opened again after its close, and a file the host views.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/pc.h"
#include "platform/safe_file.h"
#include "support/sim_machine.h"
#include "support/small_disk.h"

namespace torvak::test {
namespace {

TEST(DosFiles, AnExistingFileIsFoundWhateverTheCaseAndKeepsItsName) {
  SimMachine m;
  m.dir.write("Torvak.ini", "old");
  const int16_t h = m.pc.file_open("TORVAK.INI", "wt");
  ASSERT_GE(h, 0);
  ASSERT_TRUE(m.pc.file_write_text(h, "new\n"));
  m.pc.file_close(h);
  EXPECT_EQ(m.dir.read("Torvak.ini"), "new\r\n");
  EXPECT_FALSE(m.dir.exists("TORVAK.INI"));
  // A new file takes the name as spelled.
  const int16_t n = m.pc.file_open("HellRx1.HRX", "ab");
  ASSERT_GE(n, 0);
  m.pc.file_close(n);
  EXPECT_TRUE(m.dir.exists("HellRx1.HRX"));
}

TEST(DosFiles, TextModeStoresCrLfAndReadsLines) {
  SimMachine m;
  int16_t h = m.pc.file_open("a.txt", "wt");
  ASSERT_TRUE(m.pc.file_write_text(h, "one\ntwo\n"));
  ASSERT_TRUE(m.pc.file_write_byte(h, '\n'));
  m.pc.file_close(h);
  EXPECT_EQ(m.dir.read("a.txt"), "one\r\ntwo\r\n\r\n");

  m.dir.write("b.txt", "ab\r\ncd\rx\nlast");
  h = m.pc.file_open("b.txt", "rt");
  char line[8];
  std::string lines;
  while (m.pc.file_read_line(h, line, sizeof line)) lines += std::string(line) + "|";
  EXPECT_EQ(lines, "ab\n|cd\rx\n|last|");  // a lone CR stays
  EXPECT_TRUE(m.pc.file_eof(h));
  m.pc.file_close(h);
}

TEST(DosFiles, ALongLineComesInPiecesOfTheBufferSize) {
  SimMachine m;
  m.dir.write("l.txt", "abcdefg\r\n");
  const int16_t h = m.pc.file_open("l.txt", "rt");
  char line[4];
  std::string pieces;
  while (m.pc.file_read_line(h, line, sizeof line)) pieces += std::string(line) + "|";
  EXPECT_EQ(pieces, "abc|def|g\n|");
  m.pc.file_close(h);
}

TEST(DosFiles, CtrlZEndsATextFileButNotABinaryOne) {
  SimMachine m;
  m.dir.write("m.txt", std::string("ab\x1A"
                                   "cd",
                                   5));
  int16_t h = m.pc.file_open("m.txt", "rt");
  EXPECT_EQ(m.pc.file_read_byte(h), 'a');
  EXPECT_EQ(m.pc.file_read_byte(h), 'b');
  EXPECT_FALSE(m.pc.file_eof(h));  // the indicator is set by a read that meets the end
  EXPECT_EQ(m.pc.file_read_byte(h), -1);
  EXPECT_TRUE(m.pc.file_eof(h));
  EXPECT_EQ(m.pc.file_read_byte(h), -1);
  m.pc.file_close(h);

  h = m.pc.file_open("M.TXT", "rb");
  std::string bytes;
  for (int c = m.pc.file_read_byte(h); c >= 0; c = m.pc.file_read_byte(h))
    bytes += static_cast<char>(c);
  EXPECT_EQ(bytes, std::string("ab\x1A"
                               "cd",
                               5));
  m.pc.file_close(h);
}

TEST(DosFiles, AppendAddsAfterTheBytesAlreadyThere) {
  SimMachine m;
  m.dir.write("HELLRX1.HRX", std::string("\x01\x02", 2));
  const int16_t h = m.pc.file_open("hellrx1.hrx", "ab");
  ASSERT_TRUE(m.pc.file_write_byte(h, 10));  // no translation
  ASSERT_TRUE(m.pc.file_write_byte(h, 255));
  m.pc.file_close(h);
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), std::string("\x01\x02\x0A\xFF", 4));
}

TEST(DosFiles, NamesThatLeaveTheDirectoryAndBadModesAreRefused) {
  SimMachine m;
  m.dir.write("ok.txt", "x");
  for (const char* name : {"", ".", "..", "../ok.txt", "sub/ok.txt", "..\\ok.txt", "/etc/passwd"}) {
    EXPECT_EQ(m.pc.file_open(name, "rt"), -1) << name;
    EXPECT_EQ(m.pc.file_open(name, "ab"), -1) << name;
  }
  EXPECT_EQ(m.pc.file_open("ok.txt", "r"), -1);
  EXPECT_EQ(m.pc.file_open("ok.txt", "w+"), -1);
  EXPECT_EQ(m.pc.file_open("missing.txt", "rt"), -1);
}

TEST(DosFiles, AFullDiskFailsTheWriteBeyondTheFreeSpace) {
  SimMachine m;
  m.pc.set_disk_free(3);
  const int16_t h = m.pc.file_open("c.hrx", "ab");
  EXPECT_TRUE(m.pc.file_write_byte(h, 1));
  EXPECT_TRUE(m.pc.file_write_byte(h, 2));
  EXPECT_TRUE(m.pc.file_write_byte(h, 3));
  EXPECT_FALSE(m.pc.file_write_byte(h, 4));
  m.pc.file_close(h);
  EXPECT_EQ(m.dir.read("c.hrx"), std::string("\x01\x02\x03", 3));

  // A text file that could not be written whole leaves the file that was there.
  m.dir.write("d.txt", "old\r\n");
  m.pc.set_disk_free(1);
  const int16_t t = m.pc.file_open("d.txt", "wt");
  EXPECT_FALSE(m.pc.file_write_text(t, "\n"));  // a line end needs two bytes
  EXPECT_TRUE(m.pc.file_write_text(t, "a"));
  EXPECT_FALSE(m.pc.file_write_text(t, "b"));
  m.pc.file_close(t);
  EXPECT_EQ(m.dir.read("d.txt"), "old\r\n");
}

// What a file observer hears: opens with their handles, each write with whether the disk
// took it, closes.
class FileLog final : public FileObserver {
 public:
  void file_opened(int16_t handle, const char* name, const char* mode) override {
    log += "open " + std::string(name) + " " + mode + " " + std::to_string(handle) + "\n";
  }
  void file_written(int16_t handle, std::string_view bytes, bool accepted) override {
    log += "write " + std::to_string(handle) + " [" + std::string(bytes) + "] " +
           (accepted ? "taken" : "refused") + "\n";
  }
  void file_closed(int16_t handle) override { log += "close " + std::to_string(handle) + "\n"; }
  std::string log;
};

TEST(DosFiles, AnObserverHearsOpensWritesWithTheirOutcomeAndCloses) {
  SimMachine m;
  FileLog files;
  m.pc.set_file_observer(&files);
  m.pc.set_disk_free(3);
  const int16_t h = m.pc.file_open("c.hrx", "ab");
  m.pc.file_write_byte(h, 'x');
  m.pc.file_write_text(h, "y\n");  // binary: two bytes, the last that are free
  m.pc.file_write_text(h, "z");
  m.pc.file_write_byte(h, 'w');
  m.pc.file_close(h);
  m.pc.file_open("nothere.txt", "rt");
  EXPECT_EQ(files.log,
            "open c.hrx ab 5\nwrite 5 [x] taken\nwrite 5 [y\n] taken\nwrite 5 [z] refused\n"
            "write 5 [w] refused\nclose 5\nopen nothere.txt rt -1\n");
}

// A capture's bytes are on the system's disk as each is written, not when a buffer
// fills or the file is closed: a program that stops or a disk that fills loses none.
TEST(DosFiles, AppendedBytesReachTheFileAsEachIsWritten) {
  SimMachine m;
  const int16_t h = m.pc.file_open("HELLRX1.HRX", "ab");
  std::string written;
  for (int i = 0; i < 5000; ++i) {
    const auto byte = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(m.pc.file_write_byte(h, byte));
    written += static_cast<char>(byte);
    if (i % 1000 == 0) {
      ASSERT_EQ(m.dir.read("HELLRX1.HRX"), written) << i;
    }
  }
  EXPECT_EQ(m.dir.read("HELLRX1.HRX"), written);
  m.pc.file_close(h);
}

// A real disk that fills (a small tmpfs): an appended byte fails at its write; a text
// file, written at its close, fails the close and leaves the file that had its name.
TEST(DosFiles, ARealDiskThatFillsFailsTheAppendAtOnceAndKeepsTheOldTextFile) {
  TempDir dir;
  TORVAK_SMALL_DISK(disk, dir.path());
  const std::string old_settings = "Videomode    (0-3):  2 \r\n";
  dir.write("Torvak.ini", old_settings);
  dir.write("FILLER.BIN", std::string(60 * 1024, 'x'));
  DosFiles files(dir.path());
  const int16_t capture = files.open("HELLRX1.HRX", "ab");
  ASSERT_GE(capture, 0);
  bool full = false;
  for (int i = 0; i < 64 * 1024 && !full; ++i) full = !files.write_byte(capture, 1);
  EXPECT_TRUE(full);
  EXPECT_TRUE(files.close(capture));  // every byte taken is in the file

  const int16_t text = files.open("Torvak.ini", "wt");
  ASSERT_GE(text, 0);
  EXPECT_TRUE(files.write_text(text, "Videomode    (0-3):  0 \n"));
  EXPECT_FALSE(files.close(text));
  EXPECT_EQ(dir.read("Torvak.ini"), old_settings);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3)
      << "an unfinished file stayed behind";
}

// A text file being written takes its name at the close and not before; one never closed
// never takes it. A link keeps pointing at its file, which gets the new bytes, and the
// file keeps its permissions.
TEST(DosFiles, ATextFileWrittenTakesItsNameWhenClosed) {
  TempDir dir;
  dir.write("Torvak.ini", "old\r\n");
  std::filesystem::permissions(dir.path() / "Torvak.ini", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  {
    DosFiles files(dir.path());
    const int16_t h = files.open("TORVAK.INI", "wt");
    ASSERT_GE(h, 0);
    ASSERT_TRUE(files.write_text(h, "new\n"));
    EXPECT_EQ(dir.read("Torvak.ini"), "old\r\n");
    EXPECT_TRUE(files.close(h));
    EXPECT_EQ(dir.read("Torvak.ini"), "new\r\n");
    EXPECT_EQ(std::filesystem::status(dir.path() / "Torvak.ini").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ASSERT_GE(files.open("Torvak.ini", "wt"), 0);
    ASSERT_TRUE(files.write_text(files.kFirstHandle, "lost\n"));
  }  // the program ends before the close
  EXPECT_EQ(dir.read("Torvak.ini"), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  TempDir other;
  other.write("settings.txt", "old\r\n");
  std::filesystem::create_symlink(other.path() / "settings.txt", dir.path() / "HELLMSG1.TXT");
  DosFiles files(dir.path());
  const int16_t h = files.open("HELLMSG1.TXT", "wt");
  ASSERT_TRUE(files.write_text(h, "linked\n"));
  EXPECT_TRUE(files.close(h));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "HELLMSG1.TXT"));
  EXPECT_EQ(other.read("settings.txt"), "linked\r\n");
}

// A name that is a FIFO, a device or a directory, or a text file too large to read,
// opens in no mode: the program finds no file, nothing waits for a FIFO's other end,
// nothing is written over the name, and stderr says why in one line (once for the name).
TEST(DosFiles, WhatIsNotARegularFileOpensAsAMissingFileWithOneLine) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "HELLMSG1.TXT").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "Torvak.ini");
  std::filesystem::create_directory(dir.path() / "HELLRX1.HRX");
  dir.write("HELLMSG2.TXT", std::string(kMaxTextFileBytes + 1, 'E'));
  struct Case {
    const char* name;
    const char* why;
    std::vector<const char*> modes;
  };
  const Case cases[] = {
      {"hellmsg1.txt", "is a FIFO", {"rt", "rb", "ab", "wt"}},
      {"Torvak.ini", "is a device", {"rt", "rb", "ab", "wt"}},
      {"HELLRX1.HRX", "is a directory", {"rt", "rb", "ab", "wt"}},
      {"HELLMSG2.TXT", "is larger than 1 MiB", {"rt"}},
  };
  DosFiles files(dir.path());
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    for (const char* mode : c.modes) EXPECT_EQ(files.open(c.name, mode), -1) << c.name << mode;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "HELLMSG1.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Torvak.ini"));
  // A capture of that size replays.
  const int16_t replay = files.open("HELLMSG2.TXT", "rb");
  EXPECT_GE(replay, 0);
  files.close(replay);
}

// A file opened again after its close (a replay at its end does this every other tick
// while its file is empty) reads what the name holds now: the same file from its first
// byte with what was added since, another file put in its place, or nothing when gone.
TEST(DosFiles, AFileOpenedAgainReadsWhatItsNameHoldsNow) {
  struct Case {
    const char* what;
    std::string before;
    int read_before;  // bytes read before the close
    std::function<void(const TempDir&)> change;
    int16_t expect_handle;  // -1: the open fails
    std::string after;
  };
  const auto append = [](const std::string& bytes) {
    return [bytes](const TempDir& d) {
      std::ofstream(d.path() / "RX.HRX", std::ios::binary | std::ios::app) << bytes;
    };
  };
  const auto replace = [](const std::string& bytes) {
    return [bytes](const TempDir& d) {
      d.write("new.tmp", bytes);
      std::filesystem::rename(d.path() / "new.tmp", d.path() / "RX.HRX");
    };
  };
  const Case cases[] = {
      {"unchanged, read to its end", "abc", 4, [](const TempDir&) {}, 0, "abc"},
      {"unchanged, read in part", "abcdef", 2, [](const TempDir&) {}, 0, "abcdef"},
      {"empty, then written", "", 1, append("xy"), 0, "xy"},
      {"grown", "ab", 3, append("cd"), 0, "abcd"},
      {"replaced", "abc", 3, replace("XYZW"), 0, "XYZW"},
      {"cut to nothing", "abc", 3, [](const TempDir& d) { d.write("RX.HRX", ""); }, 0, ""},
      {"removed", "abc", 3, [](const TempDir& d) { std::filesystem::remove(d.path() / "RX.HRX"); },
       -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimMachine m;
    m.dir.write("RX.HRX", c.before);
    const int16_t first = m.pc.file_open("RX.HRX", "rb");
    for (int i = 0; i < c.read_before; ++i) m.pc.file_read_byte(first);
    m.pc.file_close(first);
    c.change(m.dir);
    const int16_t again = m.pc.file_open("rx.hrx", "rb");
    if (c.expect_handle < 0) {
      EXPECT_EQ(again, -1);
      continue;
    }
    ASSERT_GE(again, 0);
    EXPECT_FALSE(m.pc.file_eof(again));
    std::string bytes;
    for (int b = m.pc.file_read_byte(again); b >= 0; b = m.pc.file_read_byte(again))
      bytes += static_cast<char>(b);
    EXPECT_EQ(bytes, c.after);
    EXPECT_TRUE(m.pc.file_eof(again));
    m.pc.file_close(again);
  }
}

TEST(DosFiles, HandlesRunOutAndComeBackWhenClosed) {
  SimMachine m;
  std::vector<int16_t> handles;
  for (int16_t h = m.pc.file_open("f.txt", "ab"); h >= 0; h = m.pc.file_open("f.txt", "ab")) {
    handles.push_back(h);
    ASSERT_LT(handles.size(), 100u);
  }
  EXPECT_EQ(handles.size(), 15u);  // 20 DOS handles, five taken by the standard devices
  m.pc.file_close(handles[3]);
  EXPECT_EQ(m.pc.file_open("f.txt", "rb"), handles[3]);
  // Operations on a closed or unknown handle fail quietly.
  EXPECT_EQ(m.pc.file_read_byte(-1), -1);
  EXPECT_FALSE(m.pc.file_write_byte(99, 1));
  EXPECT_TRUE(m.pc.file_eof(99));
  m.pc.file_close(99);
}

// A host's view of one file: its text reads come from the view, given the disk's bytes;
// its text writes reach the disk through the view at the close and not before; binary
// opens of the name, and other files, are the disk's.
TEST(DosFiles, AViewedFileIsReadAndWrittenThroughTheView) {
  struct Upper final : FileView {
    const char* name() const override { return "Torvak.ini"; }
    std::optional<std::string> shown(const std::optional<std::string>& on_disk) override {
      if (!on_disk) return std::nullopt;
      seen = *on_disk;
      return "shown\r\n" + *on_disk;
    }
    std::optional<std::string> stored(const std::string& written) override {
      return "[" + written + "]";
    }
    std::string seen;
  } view;
  TempDir dir;
  DosFiles files(dir.path(), &view);
  EXPECT_LT(files.open("TORVAK.INI", "rt"), 0);  // the view shows no file for none
  dir.write("Torvak.ini", "disk\r\n");
  int16_t h = files.open("TORVAK.INI", "rt");
  ASSERT_GE(h, 0);
  char line[16];
  std::string lines;
  while (files.read_line(h, line, sizeof line)) lines += line;
  EXPECT_EQ(lines, "shown\ndisk\n");
  EXPECT_EQ(view.seen, "disk\r\n");
  files.close(h);

  h = files.open("Torvak.ini", "wt");
  ASSERT_GE(h, 0);
  ASSERT_TRUE(files.write_text(h, "new\n"));
  EXPECT_EQ(dir.read("Torvak.ini"), "disk\r\n");
  EXPECT_TRUE(files.close(h));
  EXPECT_EQ(dir.read("Torvak.ini"), "[new\r\n]");

  h = files.open("Torvak.ini", "rb");
  ASSERT_GE(h, 0);
  EXPECT_EQ(files.read_byte(h), '[');
  files.close(h);
  dir.write("Other.txt", "plain\r\n");
  h = files.open("Other.txt", "rt");
  ASSERT_TRUE(files.read_line(h, line, sizeof line));
  EXPECT_STREQ(line, "plain\n");
  files.close(h);
}

TEST(DosFiles, WritingToAReadStreamFails) {
  SimMachine m;
  m.dir.write("r.txt", "abc");
  const int16_t h = m.pc.file_open("r.txt", "rt");
  EXPECT_FALSE(m.pc.file_write_text(h, "x"));
  m.pc.file_close(h);
  EXPECT_EQ(m.dir.read("r.txt"), "abc");
}

}  // namespace
}  // namespace torvak::test
