// SPDX-License-Identifier: GPL-3.0-or-later
// The keying guard's own process: it collects what the station hands it, and when the
// station's end of the socket closes without a stand-down, releases all of it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/guard/guard_release.h"
#include "host/guard/guard_request.h"

namespace torvak::guard {

namespace {

// The whole release stays within a second of the station's death.
constexpr std::chrono::milliseconds kRigLimit{800};

struct HeldRig {
  int model;
  std::string port;
};

struct Holdings {
  std::vector<int> parports;
  std::vector<int> serials;
  std::vector<HeldRig> rigs;
  bool any() const { return !parports.empty() || !serials.empty() || !rigs.empty(); }
};

// The station's signals are not the guard's: it ends when the station has, and a
// terminal's or a group's signal would end it first.
void leave_signals_to_the_station() {
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTOU, SIGPIPE}) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(signal, &ignore, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Only stderr (for its one line) and the socket stay open: a pipe on the station's
// stdin or stdout ends when the station does.
void keep_only_stderr_and(int socket) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  for (int fd = STDERR_FILENO + 1; fd < socket; ++fd) close(fd);
  close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
}

// The next request; false when the station's end has closed (or fails).
bool receive(int socket, Packet& packet, int& fd) {
  fd = -1;
  for (;;) {
    iovec data{&packet, sizeof packet};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof packet)) return false;
    if (const cmsghdr* header = CMSG_FIRSTHDR(&message);
        header != nullptr && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    packet.port[kRigPortMax - 1] = '\0';
    return true;
  }
}

void say(const std::string& line) {
  const std::string text = "torvak: keying guard: " + line + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

// Everything held, the fastest first: the lines at once, the rig once reached. What
// could not be released is said on a line of its own.
void release(Holdings& held) {
  std::string done;
  std::string error;
  const auto count = [&done](bool released, const char* what) {
    if (released) done += (done.empty() ? ": " : ", ") + std::string(what);
  };
  bool all = true;
  for (const int fd : held.parports) {
    if (release_parport(fd, error)) continue;
    say(error);
    all = false;
  }
  if (!held.parports.empty()) count(all, "the printer port put in receive (F9h)");
  all = true;
  for (const int fd : held.serials) {
    if (release_serial(fd, error)) continue;
    say(error);
    all = false;
  }
  if (!held.serials.empty()) count(all, "RTS and DTR lowered");
  all = true;
  for (const HeldRig& rig : held.rigs) {
    if (release_rig(rig.model, rig.port, kRigLimit, error)) continue;
    say("cannot release the rig's PTT (" + error + "): check that it is not still transmitting");
    all = false;
  }
  if (!held.rigs.empty()) count(all, "the rig's PTT released");
  say("the station ended without releasing its keying" + done);
}

}  // namespace

void run_guard(int socket) {
  prctl(PR_SET_NAME, "torvak-guard");
  leave_signals_to_the_station();
  keep_only_stderr_and(socket);
  Holdings held;
  Packet packet{};
  int fd = -1;
  while (receive(socket, packet, fd)) {
    switch (packet.request) {
      case Request::hold_parport:
        if (fd >= 0) held.parports.push_back(fd);
        break;
      case Request::hold_serial:
        if (fd >= 0) held.serials.push_back(fd);
        break;
      case Request::hold_rig:
        held.rigs.push_back({packet.model, packet.port});
        break;
      case Request::stand_down:
        _exit(0);
    }
  }
  if (held.any()) release(held);
  _exit(0);
}

}  // namespace torvak::guard
