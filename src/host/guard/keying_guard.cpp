// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/guard/keying_guard.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/guard/guard_request.h"
#include "host/rig/keying_outputs.h"

namespace torvak {

namespace {

// A guard told to stand down exits at once; one that does not is left to itself.
constexpr int kExitWaitSteps = 100;
// With 100 steps, the destructor waits about one second at most.
constexpr std::chrono::milliseconds kExitWaitStep{10};

// Sends one whole packet, retrying when a signal interrupts it. A negative `fd` sends no
// descriptor; otherwise the kernel gives the guard its own reference, and the caller keeps `fd`.
bool send_packet(int socket, const guard::Packet& packet, int fd, std::string& error) {
  iovec data{const_cast<guard::Packet*>(&packet), sizeof packet};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  ssize_t sent = -1;
  do {
    // Without MSG_NOSIGNAL, a dead guard could end the station by SIGPIPE instead of giving an
    // error here.
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent == static_cast<ssize_t>(sizeof packet)) return true;
  error = std::string("the keying guard is gone: ") + std::strerror(errno);
  return false;
}

}  // namespace

std::unique_ptr<KeyingGuard> KeyingGuard::start(std::string& error) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    error = std::string("cannot start the keying guard: ") + std::strerror(errno);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the keying guard: ") + std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The guard must not keep a copy of the station's end, or it would never see that end close.
    close(ends[0]);
    guard::run_guard(ends[1]);
  }
  // Leaves the guard as the holder of its own end, so sending fails once it has died.
  close(ends[1]);
  return std::unique_ptr<KeyingGuard>(new KeyingGuard(ends[0], pid));
}

KeyingGuard::~KeyingGuard() {
  guard::Packet packet{};
  packet.request = guard::Request::stand_down;
  std::string ignored;
  // Sent before the close, so the guard reads the stand-down ahead of the end of the stream and
  // does not release anything.
  send_packet(socket_, packet, -1, ignored);
  close(socket_);
  for (int step = 0; step < kExitWaitSteps; ++step) {
    // Zero means still running; a reaped child or an error both end the wait.
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(kExitWaitStep);
  }
}

void KeyingGuard::end_now_if_behind(KeyingOutputs& outputs, int status) {
  if (outputs.wait_until_applied(kBehindLimit)) return;
  std::fflush(nullptr);
  // _Exit runs no destructors, so no stand-down is sent: the socket closes with the process and
  // the guard releases what it holds. The flush above saves buffered output.
  std::_Exit(status);
}

bool KeyingGuard::hold_parport(int fd, std::string& error) {
  guard::Packet packet{};
  packet.request = guard::Request::hold_parport;
  return send_packet(socket_, packet, fd, error);
}

bool KeyingGuard::hold(const KeyingOutputs& outputs, std::string& error) {
  guard::Packet packet{};
  packet.request = guard::Request::hold_serial;
  for (const int fd : outputs.serial_descriptors()) {
    if (!send_packet(socket_, packet, fd, error)) return false;
  }
  const RigPtt* rig = outputs.rig();
  if (rig == nullptr) return true;
  // One byte is kept for the terminating NUL, so 511 characters is the longest port that fits; the
  // copy below includes that NUL.
  if (rig->port().size() >= guard::kRigPortMax) {
    error = "--rig-port: too long for the keying guard (" + std::to_string(rig->port().size()) +
            " characters)";
    return false;
  }
  packet.request = guard::Request::hold_rig;
  packet.model = rig->model();
  std::memcpy(packet.port, rig->port().c_str(), rig->port().size() + 1);
  return send_packet(socket_, packet, -1, error);
}

}  // namespace torvak
