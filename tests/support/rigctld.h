// SPDX-License-Identifier: GPL-3.0-or-later
// Hamlib's dummy rig behind a rigctld of the test's own on 127.0.0.1, and its PTT as
// rigctl reads it.
#pragma once

#include <sys/types.h>

#include <string>

namespace torvak::test {

class Rigctld {
 public:
  // Starts rigctld on a free port and waits until it takes connections; throws when
  // it cannot be started.
  Rigctld();
  ~Rigctld();
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  const std::string& address() const { return address_; }  // "127.0.0.1:PORT"
  // The dummy rig's PTT through a rigctl of its own: 0 or 1, -1 when rigctl failed.
  int ptt() const;
  void kill();      // SIGKILL, and reaped
  void freeze();    // SIGSTOP: connections stay open, nothing answers
  void unfreeze();  // SIGCONT

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace torvak::test
