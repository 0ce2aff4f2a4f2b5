// SPDX-License-Identifier: GPL-3.0-or-later
// DOS files: case-insensitive names, text and binary modes, refused names, a full
// disk, the handle table, a file opened again after its close, and a file the host views.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/pc.h"
#include "support/sim_machine.h"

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

  m.pc.set_disk_free(1);
  const int16_t t = m.pc.file_open("d.txt", "wt");
  EXPECT_FALSE(m.pc.file_write_text(t, "\n"));  // a line end needs two bytes
  EXPECT_TRUE(m.pc.file_write_text(t, "a"));
  EXPECT_FALSE(m.pc.file_write_text(t, "b"));
  m.pc.file_close(t);
  EXPECT_EQ(m.dir.read("d.txt"), "a");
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

// The system's own full disk (/dev/full answers every write with "no space"): an
// appended byte fails at its write; a text file, written at its close, fails the close.
TEST(DosFiles, ADiskWithNoRoomFailsTheAppendAtOnceAndTheTextFileAtItsClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir.path() / "HELLRX1.HRX");
  std::filesystem::create_symlink("/dev/full", dir.path() / "Torvak.ini");
  DosFiles files(dir.path());
  const int16_t capture = files.open("HELLRX1.HRX", "ab");
  ASSERT_GE(capture, 0);
  EXPECT_FALSE(files.write_byte(capture, 1));
  EXPECT_TRUE(files.close(capture));  // nothing was left to write

  const int16_t text = files.open("Torvak.ini", "wt");
  ASSERT_GE(text, 0);
  EXPECT_TRUE(files.write_text(text, "Videomode    (0-3):  0 \n"));
  EXPECT_FALSE(files.close(text));

  const int16_t kept = files.open("Kept.txt", "wt");
  ASSERT_TRUE(files.write_text(kept, "ok\n"));
  EXPECT_TRUE(files.close(kept));
  EXPECT_EQ(dir.read("Kept.txt"), "ok\r\n");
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
    std::string stored(const std::string& written) override { return "[" + written + "]"; }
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
