// SPDX-License-Identifier: GPL-3.0-or-later
// The ranges of ports that the PC's own chips decode (platform/pc_ports.h): a printer port whose
// registers would land on one of them is refused (the printer port answers first on the bus, so the
// chip would never be reached).
#pragma once

#include <cstdint>

#include "platform/pc_ports.h"

namespace torvak {

struct ChipPorts {
  const char* chip;  // for messages: "the timer"
  uint16_t first;
  uint16_t last;
};

inline constexpr ChipPorts kPicPorts{"the interrupt controller", pc_port::kPicCommand,
                                     pc_port::kPicMask};
inline constexpr ChipPorts kPitPorts{"the timer", pc_port::kCounter0, pc_port::kTimerCommand};
inline constexpr ChipPorts kSpeakerPorts{"the speaker gate", pc_port::kSpeaker, pc_port::kSpeaker};

// The chip whose ports a printer port at `base` (registers base to base + 2) would
// cover; nullptr when none does (and for base 0, no printer port).
const ChipPorts* chip_under_lpt(uint16_t base);

}  // namespace torvak
