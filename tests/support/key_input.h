// SPDX-License-Identifier: GPL-3.0-or-later
// Keys for a run on the simulated PC, by the names the headless script uses, at times of
// virtual time. An unknown name fails the test, and so does a key the run never reached.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "host/formats/key_names.h"
#include "sim_machine.h"

namespace torvak::test {

inline void press(SimMachine& m, double t, std::string_view name) {
  const auto key = key_by_name(name);
  if (!key) {
    ADD_FAILURE() << "no key named " << name;
    return;
  }
  m.key_at(t, key->character, key->scan_code);
}

// Presses the named keys one every `gap` seconds from `t`; returns the time after the last.
inline double press(SimMachine& m, double t, std::initializer_list<std::string_view> names,
                    double gap = 0.05) {
  for (std::string_view name : names) {
    press(m, t, name);
    t += gap;
  }
  return t;
}

// Types `text` one key every `gap` seconds from `t`; returns the time after the last key.
inline double type_text(SimMachine& m, double t, std::string_view text, double gap = 0.03) {
  for (const KeyStroke& k : keys_for_text(text)) {
    m.key_at(t, k.character, k.scan_code);
    t += gap;
  }
  return t;
}

}  // namespace torvak::test
