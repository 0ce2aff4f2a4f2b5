// SPDX-License-Identifier: GPL-3.0-or-later
// How exactly a port log's carrier edges keep the tick schedule: each edge against its
// ideal time, the deadline of the tick that keyed it on the absolute schedule that
// counter 0's load starts (tick n at the load's time + n x divisor). The tick is told by
// the tick handler's end of interrupt, its first write: an edge belongs to the last one
// before it, and tick n, due n divisors after the load, is the n-th since. For the live keying
// measurement (bench/keying_accuracy_tool) and its tests.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "host/sim/port_record.h"

namespace torvak {

struct KeyingTiming {
  size_t edges = 0;        // carrier edges keyed by ticks of the longest schedule
  uint32_t divisor = 0;    // counter 0's, of that schedule
  int64_t min_cycles = 0;  // edge time less its ideal time
  int64_t median_cycles = 0;
  int64_t p99_cycles = 0;
  int64_t max_cycles = 0;
  size_t a_tick_late = 0;     // edges a tick period or more after their ideal time
  size_t ticks_dropped = 0;   // ticks the host fell too far behind to take at all
  double rate_error_ppm = 0;  // the least late edges' long-run rate against the schedule's
  double span_seconds = 0;    // from the first edge to the last
};

// The writes of a port log ("CYCLES PORT VALUE" lines); nothing, with the line number in
// `error`, when a line is not one.
std::optional<std::vector<PortWrite>> read_port_log(std::istream& in, std::string& error);

// The carrier edges (data D1 high and D0 low, on or off, with D2, the transmitter
// switched to send, high before and after) on printer port `lpt_base`, measured against
// the schedule of counter 0's latest load before each. Schedules are taken from 43h = 34h
// followed by the low and high bytes on 40h; the one with the most edges is measured (a
// station run sending). Nothing when it has fewer than two.
std::optional<KeyingTiming> measure_keying(const std::vector<PortWrite>& writes,
                                           uint16_t lpt_base = 0x378);

}  // namespace torvak
