// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated band that a run without a real printer port plugs in.
#include <chrono>

#include "app/options.h"
#include "host/band/sim_band.h"

namespace torvak {

std::unique_ptr<SimBand> build_band(const HostOptions& options) {
  // A window gets a new band each time; a headless run stays repeatable.
  const uint64_t seed = options.band_seed.value_or(
      options.headless
          ? SimBand::kDefaultSeed
          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  auto band = std::make_unique<SimBand>(seed);
  if (options.band.value_or(!options.headless)) band->set_on(0, true);
  return band;
}

}  // namespace torvak
