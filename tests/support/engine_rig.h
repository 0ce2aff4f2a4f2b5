// SPDX-License-Identifier: GPL-3.0-or-later
// A station with its engine running on the simulated PC, counted in ticks: every tick
// begins with the handler's end-of-interrupt write, so the port record numbers them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "engine/cw_keyer.h"
#include "engine/line_control.h"
#include "engine/tick_timer.h"
#include "sim_machine.h"
#include "tables/glyph_table.h"
#include "tables/morse_table.h"

namespace torvak::test {

inline constexpr uint16_t kLpt = 0x378;

// Forwards every write to the machine's record and keeps the time of each tick.
class TickLog final : public PortObserver {
 public:
  explicit TickLog(PortRecord& record) : record_(record) {}
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override {
    record_.port_written(cycles, port, value);
    if (port == 0x20 && value == 0x20) tick_cycles.push_back(cycles);
  }
  std::vector<int64_t> tick_cycles;

 private:
  PortRecord& record_;
};

struct TickWrite {
  int64_t tick;  // 1 for the first tick after the reference point
  uint8_t value;
  friend bool operator==(const TickWrite&, const TickWrite&) = default;
  friend void PrintTo(const TickWrite& w, std::ostream* os) {
    *os << "tick " << w.tick << ": " << std::hex << static_cast<int>(w.value) << std::dec;
  }
};

// A point in a run: the ticks begun so far and the time.
struct Mark {
  int64_t tick;
  int64_t cycles;
};

struct EngineRig {
  SimMachine m;
  Program& p = m.program;
  TickLog log{m.ports};

  EngineRig() {
    m.pc.set_port_observer(&log);
    p.shell.lpt_base = kLpt;
    p.shell.lpt_status_port = kLpt + 1;
    build_glyph_table(p.glyphs);
    build_morse_table(p.morse);
    p.settings.detector = Detector::kOnOff;  // the data port then carries only the line states
  }

  // The station loop's start steps that concern the engine.
  void start(int16_t resolution = 2) {
    p.settings.resolution = resolution;
    derive_tick_timing(p);
    compute_cw_timing(p);
    switch_to_receive(p);
    install_tick_timer(p);
  }

  int64_t ticks() const { return static_cast<int64_t>(log.tick_cycles.size()); }
  Mark mark() const { return Mark{ticks(), m.pc.now()}; }

  // Lets exactly `n` more ticks begin and end (the handler runs to its end inside the
  // idle step that delivers it).
  void run_ticks(int64_t n) {
    const int64_t target = ticks() + n;
    while (ticks() < target) m.pc.idle_until(m.pc.now() + 64);
  }

  void set_text(const char* text) {
    std::strcpy(p.text.tx_text, text);
    p.text.tx_len = static_cast<int16_t>(std::strlen(text));
  }

  // F1/F2/F3 as the station loop carries them out. Returns the moment the new mode took
  // effect: the next tick is the new mode's first.
  Mark switch_mode(TxMode mode) {
    p.tx.requested_mode = mode;
    p.tx.mode_change_pending = 1;
    if (mode == TxMode::kReceive) {
      switch_to_receive(p);
    } else {
      switch_to_transmit(p);
    }
    return mark();
  }

  // Tick number (relative to `origin`) of a write made at `cycles`: the handler's writes
  // belong to the tick that runs them, foreground writes to the tick before them.
  int64_t tick_of(int64_t cycles, int64_t origin) const {
    const auto begun = std::upper_bound(log.tick_cycles.begin(), log.tick_cycles.end(), cycles);
    return static_cast<int64_t>(begun - log.tick_cycles.begin()) - origin;
  }

  // Data-port writes made after `origin`, numbered by tick from there (0: the foreground
  // before the next tick).
  std::vector<TickWrite> data_writes(Mark origin) const {
    std::vector<TickWrite> out;
    for (const PortWrite& w : m.ports.to_port(kLpt)) {
      if (w.cycles <= origin.cycles) continue;
      out.push_back(TickWrite{tick_of(w.cycles, origin.tick), w.value});
    }
    return out;
  }

  // The data byte left on the port at the end of each of `count` ticks after `mark`.
  std::vector<uint8_t> line_per_tick(Mark mark, int64_t count) const {
    const int64_t origin = mark.tick;
    std::vector<uint8_t> line(static_cast<size_t>(count), 0);
    uint8_t value = 0xFF;
    size_t next = 0;
    const std::vector<PortWrite> writes = m.ports.to_port(kLpt);
    for (int64_t k = 0; k < count; ++k) {
      const size_t index = static_cast<size_t>(origin + k + 1);  // the tick after this one
      const int64_t until = index < log.tick_cycles.size() ? log.tick_cycles[index] : INT64_MAX;
      while (next < writes.size() && writes[next].cycles < until) value = writes[next++].value;
      line[static_cast<size_t>(k)] = value;
    }
    return line;
  }
};

// Runs of equal keying as (keyed, ticks), from a per-tick line record.
inline std::vector<std::pair<bool, int64_t>> keying_runs(const std::vector<uint8_t>& line) {
  std::vector<std::pair<bool, int64_t>> runs;
  for (uint8_t v : line) {
    const bool keyed = v == lpt_carrier_byte;
    if (runs.empty() || runs.back().first != keyed) runs.emplace_back(keyed, 0);
    ++runs.back().second;
  }
  return runs;
}

}  // namespace torvak::test
