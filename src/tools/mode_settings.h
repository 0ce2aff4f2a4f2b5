// SPDX-License-Identifier: GPL-3.0-or-later
// Torvak.ini as a run under --mode shows it to the program: the user's own file with the
// mode's symbol rate (and, where the mode needs one, its resolution) in place of the
// user's values, so that the program keys at the mode's speed without a byte of the
// user's file changing. When the program saves its settings at the end, everything it
// writes reaches the file except those values: the user's own are written back, as the
// program would have written them in a run without --mode (unless `save` asks to keep
// the mode's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/hell_mode.h"
#include "platform/pc.h"

namespace torvak {

// The symbolrate_ms for which the program's tick divisor, at `resolution`, comes out
// as the whole number of counts nearest to 1 / (half_dots_per_second x resolution) s:
// the program takes the floor of the tick in counts, so the value is put in the middle
// of the range that gives that divisor, with as few decimals as that needs.
float symbolrate_ms_for(double half_dots_per_second, int16_t resolution);

class ModeSettingsView final : public FileView {
 public:
  ModeSettingsView(const HellMode& mode, bool save) : mode_(mode), save_(save) {}

  const char* name() const override;
  std::optional<std::string> shown(const std::optional<std::string>& on_disk) override;
  std::optional<std::string> stored(const std::string& written) override;

  // The symbol rate and resolution the mode runs at, with the user's settings file.
  struct Timing {
    float symbolrate_ms;
    int16_t resolution;
  };
  Timing timing(const std::optional<std::string>& on_disk) const;

 private:
  const HellMode& mode_;
  bool save_;
  std::optional<std::string> user_file_;  // as the program found it on disk
};

// The settings file as the program reads it, one piece a line read: up to 49
// characters, stopping after a line end (so a longer line comes in several pieces);
// CR LF read as LF, a code 26 ending the text.
std::vector<std::string> settings_reads(const std::string& bytes);

// The resolution a station run has with the settings file in `dir`, as the program
// limits it (2 when there is no file); through `view` when one is given.
int16_t station_resolution(const std::filesystem::path& dir, ModeSettingsView* view);

}  // namespace torvak
