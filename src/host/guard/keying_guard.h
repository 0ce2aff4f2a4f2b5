// SPDX-License-Identifier: GPL-3.0-or-later
// The keying guard: a small process, forked from the station at start, that outlives
// it to unkey whatever the station could have left keyed. A station that ends the clean
// way releases its outputs itself and stands the guard down; one that dies any other
// way (a fault, SIGKILL, the OOM killer, a display library's exit) cannot, and no
// signal handler of its own runs for SIGKILL. The guard then:
//
//   printer port (ppdev)   writes F9h (receive) to the data latch, through its own
//                          reference to the station's open, claimed port
//   serial RTS/DTR         lowers both lines, through its own reference to the device
//   the rig's PTT          opens its own Hamlib connection with the station's settings
//                          (to rigctld, or to the rig's CAT port, free again once the
//                          station is gone) and releases the PTT
//
// and exits. It learns of the death through a socket pair: the station's end closes
// with its process, however that ends, and the guard reads the end of the stream. The
// devices reach the guard as descriptors passed over the same socket (SCM_RIGHTS), once
// the station has opened them.
//
// The guard takes no terminal signal (Ctrl+C, Ctrl+\, a hang-up, SIGTERM sent to the
// whole group): it ends with the station, never before it. It holds the station's other
// descriptors only for stderr, so that its one line reaches the user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

namespace torvak {

class KeyingOutputs;

class KeyingGuard {
 public:
  // Forks the guard. Call it before any thread starts (the guard keeps only the calling
  // thread) and before the display opens. Nothing, with the reason in `error`, when it
  // cannot be started.
  static std::unique_ptr<KeyingGuard> start(std::string& error);
  // Stands the guard down: the station has released its outputs itself, and the guard
  // exits without touching them. Waits briefly for it.
  ~KeyingGuard();
  KeyingGuard(const KeyingGuard&) = delete;
  KeyingGuard& operator=(const KeyingGuard&) = delete;

  // Each hands the guard one output to release should the station die; false, with the
  // reason in `error`, when the guard is gone.
  // `fd`: an open, claimed ppdev port.
  bool hold_parport(int fd, std::string& error);
  // The serial lines and the rig's PTT of `outputs`.
  bool hold(const KeyingOutputs& outputs, std::string& error);

  // For the end of a run that a quit signal stopped: when `outputs` have not all
  // followed within kBehindLimit (a rig that stopped answering in the middle of a call),
  // ends the process now with `status`, leaving them to the guard, rather than wait out
  // the device's time-outs. Returns once they have followed.
  static constexpr std::chrono::milliseconds kBehindLimit{300};
  void end_now_if_behind(KeyingOutputs& outputs, int status);

  pid_t pid() const { return pid_; }

 private:
  KeyingGuard(int socket, pid_t pid) : socket_(socket), pid_(pid) {}

  int socket_;
  pid_t pid_;
};

}  // namespace torvak
