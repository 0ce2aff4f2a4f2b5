// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/chip_ports.h"

namespace torvak {

const ChipPorts* chip_under_lpt(uint16_t base) {
  static constexpr const ChipPorts* kChips[] = {&kPicPorts, &kPitPorts, &kSpeakerPorts};
  if (base == 0) return nullptr;
  const unsigned last = base + 2u;
  for (const ChipPorts* chip : kChips) {
    if (base <= chip->last && last >= chip->first) return chip;
  }
  return nullptr;
}

}  // namespace torvak
