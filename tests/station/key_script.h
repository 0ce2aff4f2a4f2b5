// Scripting a station run on the simulated PC: keys and checks at times of virtual time,
// screen cells by their 1-based row and column, and the printer-port line over time.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/sim/key_names.h"
#include "sim_machine.h"

namespace torvak::test {

inline void press(SimMachine& m, double t, std::string_view name) {
  const auto key = key_by_name(name);
  if (!key) throw std::invalid_argument("no key named " + std::string(name));
  m.host.key_at(SimMachine::seconds(t), key->character, key->scan_code);
}

// Types `text` one key every `gap` seconds from `t`; returns the time after the last key.
inline double type_text(SimMachine& m, double t, std::string_view text, double gap = 0.03) {
  for (const KeyStroke& k : keys_for_text(text)) {
    m.host.key_at(SimMachine::seconds(t), k.character, k.scan_code);
    t += gap;
  }
  return t;
}

inline void at(SimMachine& m, double t, std::function<void()> action) {
  m.host.at(SimMachine::seconds(t), [action = std::move(action)](Pc&) { action(); });
}

inline std::string cells(const SimMachine& m, int row, int col, size_t len) {
  return m.row_text(row - 1).substr(static_cast<size_t>(col - 1), len);
}

// The data byte on the printer port at `cycles`, from the recorded writes (F9h before any).
inline uint8_t line_at(const SimMachine& m, int64_t cycles, uint16_t lpt = 0x378) {
  uint8_t value = 0xF9;
  for (const PortWrite& w : m.ports.writes()) {
    if (w.cycles > cycles) break;
    if (w.port == lpt) value = w.value;
  }
  return value;
}

// The first write of `value` to the printer port at or after `from`; -1 when none.
inline int64_t first_write(const SimMachine& m, uint8_t value, int64_t from = 0,
                           uint16_t lpt = 0x378) {
  for (const PortWrite& w : m.ports.writes()) {
    if (w.cycles >= from && w.port == lpt && w.value == value) return w.cycles;
  }
  return -1;
}

// Screen cells to check at set times of the run, compared once it is over.
class CellChecks {
 public:
  explicit CellChecks(SimMachine& m) : m_(m) {}

  void expect_at(double t, int row, int col, const std::string& text) {
    checks_.push_back({"row " + std::to_string(row) + " col " + std::to_string(col) + " at " +
                           std::to_string(t) + " s",
                       text, "(not reached)"});
    Check& c = checks_.back();
    at(m_, t, [this, &c, row, col, n = text.size()] { c.actual = cells(m_, row, col, n); });
  }
  void verify() const {
    for (const Check& c : checks_) EXPECT_EQ(c.actual, c.expected) << c.where;
  }

 private:
  struct Check {
    std::string where;
    std::string expected;
    std::string actual;
  };
  SimMachine& m_;
  std::deque<Check> checks_;  // stable addresses for the scheduled actions
};

}  // namespace torvak::test
