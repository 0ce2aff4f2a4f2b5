// SPDX-License-Identifier: GPL-3.0-or-later
// Keying accuracy from a port log: each carrier edge against its ideal time on the
// absolute tick schedule (median, 99th percentile and maximum error) and the long-run
// rate error. For the log of a live run (--port-log), whose stamps are the host's clock
// at the moment of each write; bench/keying_live.sh makes one.
//
//   keying_accuracy_tool PORT_LOG [--lpt-base HEX]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "keying_timing.h"

namespace {

double micros(int64_t cycles) { return static_cast<double>(cycles) * 1e6 / torvak::kTimerInputHz; }

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  unsigned long lpt_base = 0x378;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lpt-base") == 0 && i + 1 < argc) {
      lpt_base = std::strtoul(argv[++i], nullptr, 16);
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr || lpt_base == 0 || lpt_base > 0xFFFF) {
    std::fputs("usage: keying_accuracy_tool PORT_LOG [--lpt-base HEX]\n", stderr);
    return 2;
  }
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "keying_accuracy_tool: cannot read %s\n", path);
    return 1;
  }
  std::string error;
  const auto writes = torvak::read_port_log(in, error);
  if (!writes) {
    std::fprintf(stderr, "keying_accuracy_tool: %s: %s\n", path, error.c_str());
    return 1;
  }
  const auto t = torvak::measure_keying(*writes, static_cast<uint16_t>(lpt_base));
  if (!t) {
    std::fprintf(stderr, "keying_accuracy_tool: %s: no carrier edges while the ticks ran\n", path);
    return 1;
  }
  std::printf("%zu carrier edges over %.1f s, tick %.4f ms (divisor %u)\n", t->edges,
              t->span_seconds, micros(t->divisor) / 1000, t->divisor);
  std::printf("error: median %.1f us, 99th percentile %.1f us, max %.1f us (min %.1f us)\n",
              micros(t->median_cycles), micros(t->p99_cycles), micros(t->max_cycles),
              micros(t->min_cycles));
  std::printf("long-run rate error: %+.2f ppm\n", t->rate_error_ppm);
  std::printf("%zu edges a tick or more late, %zu ticks dropped\n", t->a_tick_late,
              t->ticks_dropped);
  return 0;
}
