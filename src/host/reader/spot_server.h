// SPDX-License-Identifier: GPL-3.0-or-later
// A telnet server for spot lines, as DX clusters and skimmers serve loggers: any number
// of clients, each sent every line published after it connected. It runs on a thread of
// its own and never waits for a client: each has a bounded buffer, and a client that
// reads too slowly to keep it from filling is dropped. What clients send is read and
// ignored (a logger sends its call after the "login:" prompt).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace torvak::reader {

class SpotServer {
 public:
  static constexpr size_t kClientBuffer = 64 * 1024;  // bytes not yet sent, a client

  // Listening on `address` (an IPv4 address) and `port` (0: any free one); nothing,
  // with the reason in `error`, when it cannot.
  static std::unique_ptr<SpotServer> start(const std::string& address, uint16_t port,
                                           std::string& error);
  ~SpotServer();
  SpotServer(const SpotServer&) = delete;
  SpotServer& operator=(const SpotServer&) = delete;

  uint16_t port() const { return port_; }
  // Sends `line` and a line end to every client; from any thread, without waiting.
  void publish(std::string_view line);
  // Clients connected now.
  size_t clients() const { return clients_.load(std::memory_order_relaxed); }

 private:
  SpotServer(int listener, int wake, uint16_t port);
  void run();

  int listener_;
  int wake_;  // an eventfd: lines queued, or stop
  uint16_t port_;
  std::mutex mutex_;
  std::vector<std::string> queued_;
  bool stopping_ = false;
  std::atomic<size_t> clients_{0};
  std::thread thread_;
};

}  // namespace torvak::reader
