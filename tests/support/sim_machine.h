// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh station on the simulated PC, in a working directory of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "host/sim/port_record.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "platform/timer_clock.h"
#include "program/program.h"

namespace torvak::test {

// A directory under the system's temp dir, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Whole file as bytes ("" when missing), and writing one.
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct SimMachine {
  explicit SimMachine(uint16_t lpt_base = 0x378);
  // Fails the test for every check of at() and every key of key_at() that the run never
  // reached: a run that ends before a check's time must not pass by skipping it.
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  // Runs `action` at `t` seconds of virtual time, at the first platform operation then.
  void at(double t, std::function<void()> action);
  // Puts a key into the keyboard at `t` seconds.
  void key_at(double t, uint8_t character, uint8_t scan_code);

  TempDir dir;
  SimHost host;
  Pc pc;
  PortRecord ports;
  Program program{pc};

  // Seconds of virtual time as timer input cycles.
  static int64_t seconds(double s) { return static_cast<int64_t>(s * kTimerInputHz); }
  // Text of a row of character cells (0-based row), trailing spaces kept.
  std::string row_text(int row) const;

 private:
  struct Timed {
    const char* what;
    double t;
    bool ran = false;
  };
  void schedule(const char* what, double t, std::function<void()> action);
  std::deque<Timed> timed_;  // stable addresses for the scheduled actions
};

inline void at(SimMachine& m, double t, std::function<void()> action) {
  m.at(t, std::move(action));
}

}  // namespace torvak::test
