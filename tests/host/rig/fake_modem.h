// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device for tests: records every modem-control call as text, and raises both
// lines on open as Linux does for a port whose speed is not 0.
#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "host/rig/modem_control.h"

namespace torvak::test {

class FakeModem final : public ModemControl {
 public:
  int open(const char* device) override {
    calls.push_back(std::string("open ") + device);
    if (open_error != 0) return -open_error;
    const int fd = next_fd_++;
    paths_[fd] = device;
    raised[device] = kBothLines;
    return fd;
  }
  int lines(int fd, unsigned& now) override {
    calls.push_back("lines " + paths_.at(fd));
    now = stuck_lines ? kBothLines : raised[paths_.at(fd)];
    return 0;
  }
  int lower(int fd, unsigned bits) override { return move(fd, bits, "lower"); }
  int raise(int fd, unsigned bits) override { return move(fd, bits, "raise"); }
  int take_lines(int fd) override {
    calls.push_back("take " + paths_.at(fd));
    return 0;
  }
  void close(int fd) override {
    calls.push_back("close " + paths_.at(fd));
    paths_.erase(fd);
  }
  size_t open_count() const { return paths_.size(); }

  std::vector<std::string> calls;
  std::map<std::string, unsigned> raised;  // lines up, by device
  int open_error = 0;                      // open fails with this errno
  int line_error = 0;                      // every lower and raise fails with this errno
  bool stuck_lines = false;                // the lines read back raised whatever is done

 private:
  int move(int fd, unsigned bits, const char* verb) {
    const std::string& path = paths_.at(fd);
    calls.push_back(std::string(verb) + " " + path + ((bits & kRtsBit) != 0 ? " rts" : "") +
                    ((bits & kDtrBit) != 0 ? " dtr" : ""));
    if (line_error != 0) return line_error;
    raised[path] = verb[0] == 'r' ? (raised[path] | bits) : (raised[path] & ~bits);
    return 0;
  }
  std::map<int, std::string> paths_;
  int next_fd_ = 10;
};

}  // namespace torvak::test
