// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/rigctld.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace torvak::test {

namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nobody listens on now (it may be taken again before rigctld binds it: the
// start is then tried on another).
uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  close(fd);
  return ntohs(address.sin_port);
}

bool takes_connections(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

Rigctld::Rigctld() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = free_port();
    const std::string port_text = std::to_string(port);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // The dummy rig takes PTT commands only when told its PTT is the rig's own.
      execlp("rigctld", "rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t",
             port_text.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up to 10 s for it to listen; a rigctld that ended (the port was taken) is
    // started again on another.
    for (int wait = 0; wait < 1000; ++wait) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
          throw std::runtime_error("rigctld not found (libhamlib-utils)");
        }
        pid_ = -1;
        break;
      }
      if (takes_connections(port)) {
        address_ = "127.0.0.1:" + port_text;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
  }
  throw std::runtime_error("rigctld did not start");
}

Rigctld::~Rigctld() { kill(); }

int Rigctld::ptt() const {
  const std::string command = "rigctl -m 2 -r " + address_ + " t 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return -1;
  char text[16] = {};
  const bool read = std::fgets(text, sizeof text, out) != nullptr;
  const int status = pclose(out);
  if (!read || status != 0) return -1;
  return text[0] == '1' ? 1 : text[0] == '0' ? 0 : -1;
}

void Rigctld::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void Rigctld::freeze() { ::kill(pid_, SIGSTOP); }
void Rigctld::unfreeze() { ::kill(pid_, SIGCONT); }

}  // namespace torvak::test
