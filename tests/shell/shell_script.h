// Keys and checks at times of virtual time, for the shell's screens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/sim/key_names.h"
#include "sim_machine.h"

namespace torvak::test {

// Presses the named keys one every `gap` seconds from `t`; returns the time after the last.
inline double press(SimMachine& m, double t, std::initializer_list<std::string_view> names,
                    double gap = 0.05) {
  for (std::string_view name : names) {
    const auto key = key_by_name(name);
    if (!key) ADD_FAILURE() << "no key named " << name;
    if (key) m.host.key_at(SimMachine::seconds(t), key->character, key->scan_code);
    t += gap;
  }
  return t;
}

inline void at(SimMachine& m, double t, std::function<void()> action) {
  m.host.at(SimMachine::seconds(t), [action = std::move(action)](Pc&) { action(); });
}

// Code page 437 box pieces, for expected rows.
inline constexpr char kTL = '\xC9', kTR = '\xBB', kBL = '\xC8', kBR = '\xBC', kH = '\xCD',
                      kV = '\xBA', kTeeR = '\xCC', kTeeL = '\xB9', kTeeD = '\xCB', kTeeU = '\xCA';

// An 80-column row: `text` placed at 1-based columns on spaces.
inline std::string row_of(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : parts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

}  // namespace torvak::test
