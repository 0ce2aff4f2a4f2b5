// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated receiver plugged into the printer port: a signal strength from 0 to 1
// over virtual time, shown on status bit 5 the way both detectors show it
// (host/common/detector_pins.h).
//
// The strength is the sum, held to 0..1, of a set level, remote stations sending
// Feld-Hell with the station's own font at 8.163 ms a symbol (each with its own level,
// clock error and fading), the station's own carrier (data D1 high and D0 low) heard at
// a set level, and seeded noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/detector_pins.h"
#include "platform/pc.h"
#include "tables/glyph_table.h"

namespace torvak {

// How one remote station's Feld-Hell is heard.
struct HellSignal {
  double level = 1.0;           // strength while keyed, at the top of a fade
  int32_t speed_error_ppm = 0;  // its clock's error (a few hundred at most): + is faster
  double fade_depth = 0.0;      // share of the level lost at the bottom of a fade, 0..1
  int64_t fade_period_cycles = 0;
  double fade_phase = 0.0;  // radians into the fade at the start; 0 is the top
};

class SimRadio final : public LptDevice {
 public:
  explicit SimRadio(uint64_t seed = 1);

  void data_written(int64_t cycles, uint8_t value) override;
  uint8_t status(int64_t cycles) override;
  bool needs_real_time() const override { return false; }

  // Each takes effect at `cycles` (the script's "now").
  void set_level(int64_t cycles, double level);
  void set_noise(int64_t cycles, double level);
  void set_own(int64_t cycles, double level);
  // A remote station starts sending `text` (code page 437) at `cycles`, heard as `signal`
  // says. Returns the time its last half-dot ends.
  int64_t send_hell(int64_t cycles, const HellSignal& signal, std::string_view text);

  double strength(int64_t cycles) const;
  uint64_t seed() const { return seed_; }
  const GlyphTable& font() const { return font_; }

 private:
  struct Setting {
    int64_t from;
    double value;
  };
  struct Remote {
    int64_t start;
    int64_t end;
    HellSignal signal;
    std::vector<bool> half_dots;  // keyed or not, one entry per half-dot in time order
  };
  static double value_at(const std::vector<Setting>& settings, int64_t cycles);
  static double remote_strength(const Remote& remote, int64_t cycles);

  uint64_t seed_;
  GlyphTable font_;
  std::vector<Setting> level_, noise_, own_;
  std::vector<Remote> remotes_;
  DetectorPins pins_;
  bool own_carrier_ = false;
};

}  // namespace torvak
