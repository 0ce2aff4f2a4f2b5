// SPDX-License-Identifier: GPL-3.0-or-later
// Tick lateness on the live host: runs the timer tick on real time and reports how
// late the ticks were taken (median, 99th percentile, maximum), how many were taken
// late or dropped, and the long-run tick rate against kTimerInputHz / divisor.
//
//   tick_lateness_tool [--seconds S] [--load N] [--minimal] [--no-fifo]
//
// By default the station's own tick handler runs, as in a station run in receive
// with the simulated receiver (the pulse-width converter measured on every tick);
// --minimal installs a handler that only ends the interrupt. --load N keeps N threads
// of this process busy meanwhile. --no-fifo keeps normal scheduling (SCHED_FIFO is
// asked for otherwise, and used when granted).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "host/band/sim_radio.h"
#include "host/live/live_host.h"
#include "platform/pc.h"
#include "program/program.h"

namespace {

using torvak::kTimerInputHz;

struct Lateness final : torvak::TickObserver {
  std::vector<int64_t> cycles;  // reserved up front: recording never allocates
  int64_t first_deadline = -1;
  int64_t last_deadline = -1;
  void tick_taken(int64_t deadline, int64_t taken) override {
    if (cycles.size() < cycles.capacity()) cycles.push_back(taken - deadline);
    if (first_deadline < 0) first_deadline = deadline;
    last_deadline = deadline;
  }
};

void end_of_interrupt(void* context) { static_cast<torvak::Pc*>(context)->outb(0x20, 0x20); }

double micros(int64_t cycles) { return static_cast<double>(cycles) * 1e6 / kTimerInputHz; }

int usage() {
  std::fputs("usage: tick_lateness_tool [--seconds S] [--load N] [--minimal] [--no-fifo]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int load = 0;
  bool minimal = false;
  bool no_fifo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--load" && i + 1 < argc) {
      load = std::atoi(argv[++i]);
    } else if (arg == "--minimal") {
      minimal = true;
    } else if (arg == "--no-fifo") {
      no_fifo = true;
    } else {
      return usage();
    }
  }
  if (seconds <= 0 || load < 0) return usage();

  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < load; ++i) {
    busy.emplace_back([&stop] {
      volatile uint64_t x = 1;
      while (!stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005ULL + 1;
    });
  }

  const bool fifo = torvak::tune_for_ticks(!no_fifo);
  torvak::MonotonicTime time;
  torvak::LiveHost host(time);
  torvak::PcConfig config;
  config.workdir = std::filesystem::temp_directory_path();
  torvak::Pc pc(host, config);
  host.attach(pc);
  torvak::SimRadio radio;
  pc.plug_lpt(&radio);
  const auto program = std::make_unique<torvak::Program>(pc);

  Lateness lateness;
  lateness.cycles.reserve(static_cast<size_t>(seconds * 1000) + 1000);
  pc.set_tick_observer(&lateness);

  uint32_t divisor = 0;
  if (minimal) {
    divisor = 2434;  // 2.04 ms, the default tick
    pc.set_vector8({&end_of_interrupt, &pc});
    pc.outb(0x43, 0x34);
    pc.outb(0x40, static_cast<uint8_t>(divisor & 0xFF));
    pc.outb(0x40, static_cast<uint8_t>(divisor >> 8));
    pc.sti();
  } else {
    // As start-up does: the printer port from the BIOS data area.
    program->shell.lpt_base = pc.bios_data_word(0x08);
    program->shell.lpt_status_port = static_cast<uint16_t>(program->shell.lpt_base + 1);
    torvak::derive_tick_timing(*program);
    torvak::set_line_state(*program, torvak::LineState::kRx);
    torvak::install_tick_timer(*program);
    divisor = pc.counter0_divisor();
  }

  const auto before = pc.tick_counts();
  const int64_t start = pc.now();
  const int64_t end = start + static_cast<int64_t>(seconds * kTimerInputHz);
  pc.idle_until(end);
  const int64_t stopped = pc.now();
  const auto after = pc.tick_counts();
  if (!minimal) torvak::remove_tick_timer(*program);

  stop = true;
  for (std::thread& t : busy) t.join();

  std::vector<int64_t>& late = lateness.cycles;
  if (late.empty()) {
    std::fputs("no ticks were delivered\n", stderr);
    return 1;
  }
  std::sort(late.begin(), late.end());
  const int64_t median = late[late.size() / 2];
  const int64_t p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
  const uint64_t delivered = after.delivered - before.delivered;
  const uint64_t dropped = after.dropped - before.dropped;
  const double elapsed = static_cast<double>(stopped - start) / kTimerInputHz;
  const double nominal = static_cast<double>(kTimerInputHz) / divisor;
  // Ticks taken between the first and the last deadline, over that time (a dropped
  // tick is lost to the rate).
  const double span =
      static_cast<double>(lateness.last_deadline - lateness.first_deadline) / kTimerInputHz;
  const double rate = static_cast<double>(delivered - 1) / span;
  std::printf("handler %s, divisor %u (%.4f ms), %s, %d busy thread%s, %.1f s\n",
              minimal ? "minimal" : "station (receive)", divisor, 1000.0 / nominal,
              fifo ? "SCHED_FIFO" : "normal scheduling", load, load == 1 ? "" : "s", elapsed);
  std::printf("lateness: median %.1f us, 99th percentile %.1f us, max %.1f us\n", micros(median),
              micros(p99), micros(late.back()));
  std::printf("ticks: %llu delivered, %llu late (over one period), %llu dropped\n",
              static_cast<unsigned long long>(delivered),
              static_cast<unsigned long long>(after.late - before.late),
              static_cast<unsigned long long>(dropped));
  std::printf("tick rate: %.4f Hz against %.4f Hz (%+.1f ppm)\n", rate, nominal,
              (rate / nominal - 1.0) * 1e6);
  return 0;
}
