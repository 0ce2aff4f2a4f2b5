#include "host/sim/keying_timing.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "host/common/lpt_hub.h"

namespace torvak {

namespace {

constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kCounter0 = 0x40;
constexpr uint8_t kCounter0Mode2LowHigh = 0x34;

struct Schedule {
  int64_t load_cycles = 0;
  uint32_t divisor = 0;
  std::vector<int64_t> edges;  // their times
};

// Every counter-0 load, each with the carrier edges that fell while it ran.
std::vector<Schedule> schedules_of(const std::vector<PortWrite>& writes, uint16_t lpt_base) {
  std::vector<Schedule> schedules;
  int bytes_to_load = 0;
  uint32_t low = 0;
  std::optional<LatchLines> lines;
  for (const PortWrite& w : writes) {
    if (w.port == kTimerControl && w.value == kCounter0Mode2LowHigh) {
      bytes_to_load = 2;
    } else if (w.port == kCounter0 && bytes_to_load == 2) {
      low = w.value;
      bytes_to_load = 1;
    } else if (w.port == kCounter0 && bytes_to_load == 1) {
      const uint32_t divisor = low | static_cast<uint32_t>(w.value) << 8;
      schedules.push_back(Schedule{w.cycles, divisor == 0 ? 65536 : divisor, {}});
      bytes_to_load = 0;
    } else if (w.port == lpt_base) {
      // Keying is the carrier going on or off while the transmitter stays switched to
      // send; going to receive or to transmit is the foreground's doing, not a tick's.
      const LatchLines now = latch_lines(w.value);
      if (lines && lines->transmit && now.transmit && lines->carrier != now.carrier &&
          !schedules.empty()) {
        schedules.back().edges.push_back(w.cycles);
      }
      lines = now;
    }
  }
  return schedules;
}

int64_t modulo(int64_t a, int64_t b) { return (a % b + b) % b; }

// Edges fall on half symbols: the grid is the widest step (up to kWidestGrid ticks) on
// which 99 % of the edges share one phase, so that an edge taken more than a tick late
// here and there does not narrow it. Returns the step and the phase.
std::pair<int64_t, int64_t> grid_of(const std::vector<int64_t>& ticks) {
  constexpr int64_t kWidestGrid = 16;
  for (int64_t step = kWidestGrid; step > 1; --step) {
    std::map<int64_t, size_t> phases;
    for (const int64_t tick : ticks) ++phases[modulo(tick, step)];
    for (const auto& [phase, count] : phases) {
      if (count * 100 >= ticks.size() * 99) return {step, phase};
    }
  }
  return {1, 0};
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int64_t percentile(std::vector<int64_t> sorted_values, double fraction) {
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
  std::vector<Schedule> schedules = schedules_of(writes, lpt_base);
  const auto longest = std::max_element(
      schedules.begin(), schedules.end(),
      [](const Schedule& a, const Schedule& b) { return a.edges.size() < b.edges.size(); });
  if (longest == schedules.end() || longest->edges.size() < 2) return std::nullopt;
  const Schedule& s = *longest;
  const auto period = static_cast<int64_t>(s.divisor);

  // The tick each edge was taken at, were it less than a tick late.
  std::vector<int64_t> ticks;
  for (const int64_t t : s.edges) ticks.push_back(floor_div(t - s.load_cycles, period));
  const auto [grid, phase] = grid_of(ticks);

  KeyingTiming timing;
  timing.edges = s.edges.size();
  timing.divisor = s.divisor;
  timing.half_symbol_ticks = static_cast<int>(grid);
  std::vector<int64_t> errors;
  std::vector<int64_t> ideal_cycles;
  for (size_t i = 0; i < s.edges.size(); ++i) {
    // The grid tick at or before the edge: its ideal time.
    const int64_t tick = ticks[i] - modulo(ticks[i] - phase, grid);
    const int64_t error = s.edges[i] - (s.load_cycles + tick * period);
    if (error >= grid * period) ++timing.later_than_grid;
    errors.push_back(error);
    ideal_cycles.push_back(tick * period);
  }
  // The rate: how the median error moves from the first tenth of the edges to the last,
  // over the time between them; a late edge here and there does not move it.
  const size_t tenth = std::max<size_t>(1, errors.size() / 10);
  const auto median_of = [](std::vector<int64_t> part) {
    std::sort(part.begin(), part.end());
    return static_cast<double>(part[part.size() / 2]);
  };
  const double early =
      median_of({errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(tenth)});
  const double late = median_of({errors.end() - static_cast<std::ptrdiff_t>(tenth), errors.end()});
  const double apart_cycles =
      static_cast<double>(ideal_cycles[errors.size() - 1 - tenth / 2] - ideal_cycles[tenth / 2]);
  timing.rate_error_ppm = apart_cycles > 0 ? (late - early) / apart_cycles * 1e6 : 0;
  timing.span_seconds =
      static_cast<double>(ideal_cycles.back() - ideal_cycles.front()) / kTimerInputHz;

  std::sort(errors.begin(), errors.end());
  timing.min_cycles = errors.front();
  timing.median_cycles = percentile(errors, 0.5);
  timing.p99_cycles = percentile(errors, 0.99);
  timing.max_cycles = errors.back();
  return timing;
}

}  // namespace torvak
