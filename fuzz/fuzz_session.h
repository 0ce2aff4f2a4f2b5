// SPDX-License-Identifier: GPL-3.0-or-later
// A whole program run on the simulated PC for one fuzz input: files in a fresh working
// directory, keys at set times, checks of what must hold at every moment of a station
// run, and the way out.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/formats/key_names.h"
#include "shell/main_menu.h"
#include "support/sim_machine.h"

namespace torvak::fuzz {

// A broken rule is a finding, kept like a crash.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Torvak.ini for a quick run: resolution 1 and the on/off detector, the fewest ticks and
// the cheapest for a second, at the CW speed given as the file writes it.
inline std::string quick_settings(const char* wpm) {
  return std::string(
             "Videomode    (0-3):  0 \r\nSymbolrate 8.163ms:  8.163000 \r\n"
             "Resolution   (1-4):  1 \r\nRow Space    (0-9):  1 \r\n"
             "Wpm (CW)          :  ") +
         wpm +
         " \r\nTone_freq     (Hz):  800 \r\n"
         "Screen green(0-63):  0 \r\nScreen blue (0-63):  32 \r\n"
         "Screen red  (0-63):  0 \r\nText green  (0-63):  32 \r\n"
         "Text blue   (0-63):  32 \r\nText red    (0-63):  32 \r\n"
         "Detector     (0-1):  0 \r\n";
}

inline std::string bytes_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

class Session {
 public:
  Session() { m.pc.set_port_observer(nullptr); }

  void press(double t, std::string_view name) {
    const auto key = key_by_name(name);
    require(key.has_value(), "a key the harness names");
    m.host.key_at(test::SimMachine::seconds(t), key->character, key->scan_code);
  }
  // One key every 10 ms; returns the time after the last.
  double type(double t, std::string_view text) {
    for (const KeyStroke& k : keys_for_text(text)) {
      m.host.key_at(test::SimMachine::seconds(t), k.character, k.scan_code);
      t += 0.01;
    }
    return t;
  }
  // Start-menu item 1 at t (the menu is up one second after start-up).
  void start_station(double t) {
    press(t, "1");
    press(t + 0.02, "ENTER");
  }
  // Start-menu item 2 with the file name; returns when the replay runs.
  double start_replay(double t, std::string_view name) {
    press(t, "2");
    press(t + 0.02, "ENTER");
    t = type(t + 0.1, name);
    press(t, "ENTER");
    return t + 0.01;
  }
  // The transmit text and the ring, every `every` seconds from `from` to `to`.
  void watch(double from, double to, double every) {
    for (double t = from; t < to; t += every) {
      m.host.at(test::SimMachine::seconds(t), [this](Pc&) { check_station(); });
    }
  }
  // ESC, then item 4 from t: runs the whole program and checks how it left.
  void finish(double t) {
    press(t, "ESC");
    press(t + 0.1, "4");
    press(t + 0.12, "ENTER");
    run_program(p);
    require(p.station.station_running == 0, "the station run ended");
    require(m.pc.lpt_data() == 0xF9, "the line is left in receive");
    require(m.pc.counter0_divisor() == 65536, "the PC's own timer rate is back");
  }

  test::SimMachine m;
  Program& p = m.program;

 private:
  void check_station() {
    const TxText& t = p.text;
    require(t.tx_len >= 0 && t.tx_len <= 68, "the transmit text holds at most 68 characters");
    require(std::strlen(t.tx_text) == static_cast<size_t>(t.tx_len),
            "the transmit text and its length agree");
    require(p.ring.ring_read >= 0 && p.ring.ring_read <= 255 && p.ring.ring_write >= 0 &&
                p.ring.ring_write <= 255,
            "ring indices stay in 0..255");
  }
};

}  // namespace torvak::fuzz
