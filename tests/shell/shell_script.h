// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and checks at times of virtual time, for the shell's screens, and their expected rows.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "key_input.h"
#include "sim_machine.h"

namespace torvak::test {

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
