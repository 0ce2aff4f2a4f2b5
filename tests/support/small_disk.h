// SPDX-License-Identifier: GPL-3.0-or-later
// A real small file system that fills: a 64 KB tmpfs mounted over a test's directory for as
// long as it lives. Mounting needs root, which CI has: there a mount that fails fails the
// test; elsewhere (a developer's own user) the test is skipped.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace torvak::test {

class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& dir) : dir_(dir) {
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  // Detached: the program may still hold a file open on it.
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// In a test: a SmallDisk over `dir`, or the test ends here (failed as root, else skipped).
#define TORVAK_SMALL_DISK(disk, dir)                                                  \
  const ::torvak::test::SmallDisk disk(dir);                                          \
  if (!disk.mounted()) {                                                              \
    if (::geteuid() == 0) FAIL() << "root cannot mount a tmpfs here: " << disk.why(); \
    GTEST_SKIP() << "a tmpfs cannot be mounted without root: " << disk.why();         \
  }

}  // namespace torvak::test
