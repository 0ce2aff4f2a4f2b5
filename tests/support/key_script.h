// SPDX-License-Identifier: GPL-3.0-or-later
// Scripting a station run on the simulated PC: keys and checks at times of virtual time,
// screen cells by their 1-based row and column, and the printer-port line over time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "key_input.h"
#include "sim_machine.h"

namespace torvak::test {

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

// Expects `text` in the cells from 1-based `row`, `col` at `t` seconds of the run.
inline void expect_cells_at(SimMachine& m, double t, int row, int col, const std::string& text) {
  at(m, t, [&m, t, row, col, text] {
    EXPECT_EQ(cells(m, row, col, text.size()), text)
        << "row " << row << " col " << col << " at " << t << " s";
  });
}

}  // namespace torvak::test
