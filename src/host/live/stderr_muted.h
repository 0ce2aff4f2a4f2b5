// SPDX-License-Identifier: GPL-3.0-or-later
// Sends stderr to /dev/null for its lifetime, while the sound and display libraries,
// which report a missing device at length there, look for theirs (no other thread
// writes to stderr meanwhile).
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace torvak {

class StderrMuted {
 public:
  StderrMuted() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrMuted() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_;
};

}  // namespace torvak
