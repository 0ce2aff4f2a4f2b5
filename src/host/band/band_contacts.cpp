// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/band/band_contacts.h"

#include <algorithm>

namespace torvak {

void BandContacts::called_cq(std::string_view call, const HellSignal& signal, int64_t end) {
  stations_.push_back({std::string(call), signal, 0, false, end + kListenCycles});
}

void BandContacts::sent(const Over& over, int64_t end) {
  for (Station& station : stations_) {
    // A sender that reply() has already removed matches nothing here and so stays gone.
    if (station.call == over.call) station.until = end + kListenCycles;
  }
}

std::optional<BandContacts::Over> BandContacts::reply(std::string_view heard, int64_t at,
                                                      BandRandom& random) {
  // Stations whose time has run out go first, so that none of them can be called; one whose time
  // ends exactly now still listens.
  std::erase_if(stations_, [at](const Station& station) { return station.until < at; });
  const std::string ours = call_after_de(heard);
  const auto called = std::find_if(stations_.begin(), stations_.end(), [heard](const Station& s) {
    return is_called_in(heard, s.call);
  });
  if (called == stations_.end()) {
    if (!calls_cq(heard)) return std::nullopt;
    // A station new to the band answers the CQ; with no call to answer it asks for one.
    Station station{invent_call_sign(random), band_signal(random), 0, false, at + kListenCycles};
    const std::string text = answer_text(random, station.call, ours);
    // With our call known, answer_text() has already given the report, so the next over is the
    // final one; after a QRZ? the report is still due.
    if (!ours.empty()) station.overs = 1;
    stations_.push_back(station);
    return Over{station.call, text, station.signal};
  }
  Station& station = *called;
  Over over{station.call, {}, station.signal};
  if (ours.empty()) {
    // The count of overs stays as it is, so the over that was due comes next time.
    over.text = "QRZ? DE " + station.call + " K";
  } else if (station.overs == 0) {
    over.text = report_text(random, station.call, ours);
    station.overs = 1;
    station.named = true;
  } else {
    over.text = final_text(random, station.call, ours, station.named);
    // Erasing ends the reference held in station, so the text must be made before; over has its
    // own copy of the call.
    stations_.erase(called);
  }
  return over;
}

}  // namespace torvak
