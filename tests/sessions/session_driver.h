// SPDX-License-Identifier: GPL-3.0-or-later
// One program run of a session, driven step by step: each step looks where the program is
// (start menu, station, replay, a prompt, a help page) and picks what a user, the band or a
// fault does next, so that the keys keep reaching the parts they are meant for. Every step
// and fault goes into the session's log with its time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "host/band/sim_band.h"
#include "host/band/sim_radio.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "session_checks.h"
#include "session_plan.h"
#include "session_random.h"

namespace torvak::sessions {

// A run on the fastest ticks makes up to 30,000 passes a second: it ends after this many
// rather than take minutes of wall time.
constexpr uint64_t kPassesPerRunMax = 400000;

// The host's clock ran far past the end of the run: the program hangs in virtual time.
struct VirtualTimeOut {};

// The simulation host with the checks at every idle and a limit on virtual time.
class SessionHost final : public Host {
 public:
  int64_t advance(int64_t cost) override {
    const int64_t now = sim.advance(cost);
    if (now > time_limit) throw VirtualTimeOut{};
    return now;
  }
  void idle_until(int64_t deadline) override {
    if (checks != nullptr) checks->idle();
    sim.idle_until(deadline);
    if (sim.now() > time_limit) throw VirtualTimeOut{};
  }
  int64_t service(Pc& pc) override { return sim.service(pc); }

  SimHost sim;
  SessionChecks* checks = nullptr;
  int64_t time_limit = std::numeric_limits<int64_t>::max();
};

class RunDriver {
 public:
  // `band`: nullptr when the radio is plugged in alone.
  RunDriver(int run, const RunPlan& plan, Random& random, std::string& log, SessionHost& host,
            Pc& pc, Program& p, SimRadio& radio, SimBand* band, SessionChecks& checks,
            const std::filesystem::path& dir);
  ~RunDriver();
  RunDriver(const RunDriver&) = delete;
  RunDriver& operator=(const RunDriver&) = delete;

  // Puts the first step and the faults that come at their time on the host's clock.
  void start();
  // Whether the disk was short of space when the run ended.
  bool disk_limited() const;

 private:
  class Steps;
  std::unique_ptr<Steps> steps_;
};

}  // namespace torvak::sessions
