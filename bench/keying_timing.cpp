// SPDX-License-Identifier: GPL-3.0-or-later
#include "keying_timing.h"

#include <algorithm>
#include <sstream>

#include "host/common/lpt_hub.h"
#include "platform/pc_ports.h"
#include "platform/scheduler.h"

namespace torvak {

namespace {

using pc_port::kCounter0;
using pc_port::kCounter0RateGenerator;
using pc_port::kEndOfInterrupt;
using pc_port::kPicCommand;
using pc_port::kTimerCommand;
// The emulated PC runs at most this many missed ticks back to back and drops the rest.
constexpr int64_t kCatchUpTicks = Scheduler::kCatchUpTicks;

struct Edge {
  int64_t ideal_cycles;  // its tick's deadline
  int64_t error_cycles;  // its time less the deadline
};

struct Schedule {
  int64_t load_cycles = 0;
  int64_t divisor = 0;
  int64_t tick = 0;        // the tick whose handler runs: the first is due a divisor after the load
  int64_t burst_left = 0;  // ticks still to come in a burst that the PC cuts short
  int64_t resume_tick = 0;  // the tick after that burst (0: none)
  size_t dropped = 0;
  std::vector<Edge> edges;
};

// The tick whose handler wrote an end of interrupt at `cycles`, as the emulated PC takes
// them: when it finds ticks due, it runs up to kCatchUpTicks of them back to back, the
// oldest first, and drops the rest up to the one due next.
void next_tick(Schedule& s, int64_t cycles) {
  if (s.burst_left > 0) {
    ++s.tick;
    --s.burst_left;
    return;
  }
  if (s.resume_tick != 0) {
    s.dropped += static_cast<size_t>(s.resume_tick - s.tick - 1);
    s.tick = s.resume_tick;
    s.resume_tick = 0;
  } else {
    ++s.tick;
  }
  // This handler starts a burst: were more ticks due than the PC runs, the burst is cut.
  const int64_t due = (cycles - s.load_cycles) / s.divisor;
  if (due - s.tick >= kCatchUpTicks) {
    s.burst_left = kCatchUpTicks - 1;
    s.resume_tick = due + 1;
  }
}

// Every counter-0 load, each with the carrier edges that its ticks keyed.
std::vector<Schedule> schedules_of(const std::vector<PortWrite>& writes, uint16_t lpt_base) {
  std::vector<Schedule> schedules;
  int bytes_to_load = 0;
  uint32_t low = 0;
  std::optional<LatchLines> lines;
  for (const PortWrite& w : writes) {
    if (w.port == kTimerCommand && w.value == kCounter0RateGenerator) {
      bytes_to_load = 2;
    } else if (w.port == kCounter0 && bytes_to_load == 2) {
      low = w.value;
      bytes_to_load = 1;
    } else if (w.port == kCounter0 && bytes_to_load == 1) {
      const uint32_t divisor = low | static_cast<uint32_t>(w.value) << 8;
      schedules.push_back(Schedule{w.cycles, divisor == 0 ? 65536 : divisor, 0, 0, 0, 0, {}});
      bytes_to_load = 0;
    } else if (w.port == kPicCommand && w.value == kEndOfInterrupt && !schedules.empty()) {
      next_tick(schedules.back(), w.cycles);
    } else if (w.port == lpt_base) {
      // Keying is the carrier going on or off while the transmitter stays switched to
      // send; going to receive or to transmit is the foreground's doing, not a tick's.
      const LatchLines now = latch_lines(w.value);
      if (lines && lines->transmit && now.transmit && lines->carrier != now.carrier &&
          !schedules.empty() && schedules.back().tick > 0) {
        Schedule& s = schedules.back();
        const int64_t deadline = s.load_cycles + s.tick * s.divisor;
        s.edges.push_back(Edge{deadline, w.cycles - deadline});
      }
      lines = now;
    }
  }
  return schedules;
}

int64_t percentile(const std::vector<int64_t>& sorted_values, double fraction) {
  const auto at = static_cast<size_t>(fraction * static_cast<double>(sorted_values.size() - 1));
  return sorted_values[at];
}

}  // namespace

std::optional<std::vector<PortWrite>> read_port_log(std::istream& in, std::string& error) {
  std::vector<PortWrite> writes;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    int64_t cycles = 0;
    unsigned port = 0, value = 0;
    std::string rest;
    if (!(fields >> cycles >> std::hex >> port >> value) || (fields >> rest) || port > 0xFFFF ||
        value > 0xFF) {
      error = "line " + std::to_string(number) + " is not CYCLES PORT VALUE: " + line;
      return std::nullopt;
    }
    writes.push_back(PortWrite{cycles, static_cast<uint16_t>(port), static_cast<uint8_t>(value)});
  }
  return writes;
}

std::optional<KeyingTiming> measure_keying(const std::vector<PortWrite>& writes,
                                           uint16_t lpt_base) {
  const std::vector<Schedule> schedules = schedules_of(writes, lpt_base);
  const auto longest = std::max_element(
      schedules.begin(), schedules.end(),
      [](const Schedule& a, const Schedule& b) { return a.edges.size() < b.edges.size(); });
  if (longest == schedules.end() || longest->edges.size() < 2) return std::nullopt;
  const Schedule& s = *longest;

  KeyingTiming timing;
  timing.edges = s.edges.size();
  timing.divisor = static_cast<uint32_t>(s.divisor);
  timing.ticks_dropped = s.dropped;
  std::vector<int64_t> errors;
  for (const Edge& edge : s.edges) {
    errors.push_back(edge.error_cycles);
    if (edge.error_cycles >= s.divisor) ++timing.a_tick_late;
  }

  // The rate: how the 5th percentile of the errors moves from the first tenth of the
  // edges to the last, over the time between the tenths' middles. Lateness only ever
  // adds, so the least late edges show the schedule itself, however many others the host
  // took late; a percentile rather than the least keeps one odd edge from tilting it.
  const size_t tenth = std::max<size_t>(1, errors.size() / 10);
  const auto floor_of = [](std::vector<int64_t> part) {
    std::sort(part.begin(), part.end());
    return static_cast<double>(percentile(part, 0.05));
  };
  const auto offset = static_cast<ptrdiff_t>(tenth);
  const double early = floor_of({errors.begin(), errors.begin() + offset});
  const double late = floor_of({errors.end() - offset, errors.end()});
  const auto apart_cycles = static_cast<double>(
      s.edges[s.edges.size() - 1 - tenth / 2].ideal_cycles - s.edges[tenth / 2].ideal_cycles);
  timing.rate_error_ppm = apart_cycles > 0 ? (late - early) / apart_cycles * 1e6 : 0;
  timing.span_seconds =
      static_cast<double>(s.edges.back().ideal_cycles - s.edges.front().ideal_cycles) /
      kTimerInputHz;

  std::sort(errors.begin(), errors.end());
  timing.min_cycles = errors.front();
  timing.median_cycles = percentile(errors, 0.5);
  timing.p99_cycles = percentile(errors, 0.99);
  timing.max_cycles = errors.back();
  return timing;
}

}  // namespace torvak
