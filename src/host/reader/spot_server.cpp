// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/reader/spot_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvak::reader {

namespace {

// Serves text lines to TCP clients from one thread that handles all the client sockets. start
// opens the listener and an eventfd, and the constructor launches run, which polls these two and
// the clients. publish puts lines in a mutex-guarded queue and writes the eventfd to wake run,
// which copies them into each client's own buffer and sends what the socket takes. The destructor
// uses the same eventfd to stop the thread.
constexpr std::string_view kGreeting = "Torvak Hell skimmer\r\nlogin: ";
constexpr size_t kMostQueued = 1024;  // lines waiting for the server's thread
// Spot lines are short: a small send buffer keeps a stalled client from hiding in the
// kernel's buffers for long.
constexpr int kSendBuffer = 16 * 1024;

struct Client {
  int fd;
  std::string out;  // not yet sent
};

void send_some(Client& client) {
  while (!client.out.empty()) {
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE, which by default
    // ends the process. The socket is non-blocking, so a full send buffer returns too, and the
    // rest stays in `out` until POLLOUT.
    const ssize_t sent = ::send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    client.out.erase(0, static_cast<size_t>(sent));
  }
}

}  // namespace

std::unique_ptr<SpotServer> SpotServer::start(const std::string& address, uint16_t port,
                                              std::string& error) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    error = "spots: \"" + address + "\" is no IPv4 address";
    return nullptr;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    error = std::string("spots: no socket: ") + std::strerror(errno);
    return nullptr;
  }
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
      ::listen(listener, 16) != 0) {
    // Built before the close, which could change errno.
    error = "spots: cannot listen on " + address + ":" + std::to_string(port) + ": " +
            std::strerror(errno);
    ::close(listener);
    return nullptr;
  }
  // With port 0 the kernel picks the port; reading the address back gives port() the real one.
  socklen_t length = sizeof where;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    error = std::string("spots: no eventfd: ") + std::strerror(errno);
    ::close(listener);
    return nullptr;
  }
  return std::unique_ptr<SpotServer>(new SpotServer(listener, wake, ntohs(where.sin_port)));
}

SpotServer::SpotServer(int listener, int wake, uint16_t port)
    : listener_(listener), wake_(wake), port_(port) {
  thread_ = std::thread([this] { run(); });
}

SpotServer::~SpotServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  // The descriptors may be closed only once run has ended, as it polls them until then.
  thread_.join();
  ::close(listener_);
  ::close(wake_);
}

void SpotServer::publish(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    // A full queue loses its oldest line, so publish need not wait for room.
    if (queued_.size() >= kMostQueued) queued_.erase(queued_.begin());
    queued_.emplace_back(std::string(line) + "\r\n");
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void SpotServer::run() {
  std::vector<Client> clients;
  std::vector<pollfd> polled;
  std::vector<std::string> lines;
  for (;;) {
    polled.clear();
    polled.push_back({listener_, POLLIN, 0});
    polled.push_back({wake_, POLLIN, 0});
    for (const Client& client : clients) {
      polled.push_back(
          {client.fd, static_cast<short>(POLLIN | (client.out.empty() ? 0 : POLLOUT)), 0});
    }
    if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
    if ((polled[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      // Reading resets the counter, so several publishes can share one wake-up. It must come
      // before the queue is taken: a line queued after the swap then leaves the counter set and
      // wakes the next poll.
      [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // `lines` is empty here, so the swap empties the queue, and the lock is not held while
      // sending.
      lines.swap(queued_);
    }
    // Clients: read (and ignore) what they send, send what waits, drop the gone.
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& client = clients[i];
      // Entries 0 and 1 are the listener and the eventfd, so client i is at i + 2. Clients are
      // removed and added only after this loop, which keeps the two lists in step.
      const short events = polled[i + 2].revents;
      bool gone = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      if ((events & POLLIN) != 0) {
        char ignored[512];
        const ssize_t got = ::recv(client.fd, ignored, sizeof ignored, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) gone = true;
      }
      for (const std::string& line : lines) {
        if (client.out.size() + line.size() > kClientBuffer) {
          gone = true;  // too slow: it would hold the spots up
          break;
        }
        client.out += line;
      }
      if (!gone) send_some(client);
      if (gone) {
        ::close(client.fd);
        client.fd = -1;
      }
    }
    lines.clear();
    std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
    // Comes after the lines were handed out, so a new client gets only those taken from the queue
    // in later rounds.
    if ((polled[0].revents & POLLIN) != 0) {
      for (int fd;
           (fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        Client client{fd, std::string(kGreeting)};
        send_some(client);
        clients.push_back(std::move(client));
      }
    }
    clients_.store(clients.size(), std::memory_order_relaxed);
  }
  for (const Client& client : clients) ::close(client.fd);
  clients_.store(0, std::memory_order_relaxed);
}

}  // namespace torvak::reader
