// SPDX-License-Identifier: GPL-3.0-or-later
// The band's side of contacts with the station: which of its stations listen for the
// station, and what one of them sends back to a transmission of the station.
//
// A station of the band that called CQ listens for two minutes after its call, and so
// does one that has sent an over to the station. A transmission that calls one of them
// (its call before "DE") gets its next over: to the first call, its report; to the
// station's report, its 73, after which it listens no more. One that hears its call
// but no call sign after "DE" asks QRZ? and keeps listening. A CQ of the station that
// calls none of them is answered by a new station, which then listens for the
// station's report and sends its 73. Our call is whatever follows "DE".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/band/band_traffic.h"
#include "host/band/sim_radio.h"

namespace torvak {

class BandContacts {
 public:
  static constexpr int64_t kListenCycles = 120 * static_cast<int64_t>(kTimerInputHz);

  // An over of the band, and who sends it.
  struct Over {
    std::string call;
    std::string text;
    HellSignal signal;
  };

  // Station `call` called CQ, heard as `signal`, until `end`.
  void called_cq(std::string_view call, const HellSignal& signal, int64_t end);
  // The band sent `over` until `end`: its sender, unless the over ended the contact,
  // listens for the station from then on.
  void sent(const Over& over, int64_t end);

  // The over that answers a transmission of the station that ended at `at` and read
  // `heard`; nothing when no station is called and no CQ was sent. A new station's
  // call sign and signal, and what the overs say, are drawn from `random`.
  std::optional<Over> reply(std::string_view heard, int64_t at, BandRandom& random);

 private:
  struct Station {
    std::string call;
    HellSignal signal;
    int overs;      // sent to the station so far
    bool named;     // its name and town given
    int64_t until;  // listening
  };

  std::vector<Station> stations_;
};

}  // namespace torvak
