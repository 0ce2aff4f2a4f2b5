// The ports that the PC's own chips decode, each range written once: the chips attach
// to these, and a printer port whose registers would land on one of them is refused
// (the printer port answers first on the bus, so the chip would never be reached).
#pragma once

#include <cstdint>

namespace torvak {

struct ChipPorts {
  const char* chip;  // for messages: "the timer"
  uint16_t first;
  uint16_t last;
};

inline constexpr ChipPorts kPicPorts{"the interrupt controller", 0x20, 0x21};
inline constexpr ChipPorts kPitPorts{"the timer", 0x40, 0x43};
inline constexpr ChipPorts kSpeakerPorts{"the speaker gate", 0x61, 0x61};

// The chip whose ports a printer port at `base` (registers base to base + 2) would
// cover; nullptr when none does (and for base 0, no printer port).
const ChipPorts* chip_under_lpt(uint16_t base);

}  // namespace torvak
