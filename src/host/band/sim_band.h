// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated band plugged into the printer port: remote stations call now and then in
// Feld-Hell, each at its own level, with slow fading and a small clock error of its own, in
// light noise; the station's own carrier is heard; and a CQ the station sends in Hell is
// answered. All of it is drawn from one seed, so a seed repeats a band.
//
// The band is on the air from the first time the station's line goes to receive (the start
// of a station run) while it is on. Its first call comes within 10 s of that, the next ones
// 20 to 60 s after the one before (after the end of an over to the station, which leaves
// the station time to reply). Stations wait while the station transmits, and call once
// it is back in receive. A few seconds after a transmission ends, the band answers it as
// BandContacts says: a station that called CQ and hears its call gives a report, and one
// that had an over from the station answers the station's report with its 73; a CQ of the
// station is answered by a new station. What was sent is read from the keying on the
// data latch, against the font.
//
// Everything heard goes through the SimRadio it holds, which scripts may also drive. While
// the band is off the radio is all there is, exactly as if it were plugged in alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/band/band_contacts.h"
#include "host/band/band_traffic.h"
#include "host/band/hell_reader.h"
#include "host/band/sim_radio.h"
#include "platform/pc.h"

namespace torvak {

class SimBand final : public LptDevice {
 public:
  static constexpr uint64_t kDefaultSeed = 1;

  explicit SimBand(uint64_t seed = kDefaultSeed);

  void data_written(int64_t cycles, uint8_t value) override;
  uint8_t status(int64_t cycles) override;
  bool needs_real_time() const override { return false; }  // all of it follows `cycles`

  // The band comes on (or goes silent) at `cycles`; may be given ahead of time, in time
  // order. Off: no more calls or answers (a call on the air ends as sent), and the noise
  // and the own carrier fall silent.
  void set_on(int64_t cycles, bool on);

  SimRadio& radio() { return radio_; }

  // A transmission the band put on the air.
  struct Call {
    int64_t start;
    int64_t end;
    std::string call;  // who sent it
    std::string text;
    HellSignal signal;
    bool answer;  // an over to the station
  };
  // Every call made so far, in order, and what the band last read from the station.
  const std::vector<Call>& calls() const { return calls_; }
  const std::string& last_heard() const { return last_heard_; }

 private:
  struct Switch {
    int64_t at;
    bool on;
  };
  // Lets everything the band does before `cycles` happen.
  void catch_up(int64_t cycles);
  void apply_switch(const Switch& change);
  void place_call(int64_t at);
  void transmission_ended(int64_t at);

  SimRadio radio_;
  HellReader reader_;
  BandRandom traffic_;  // the band's own calls: when, who and what
  BandRandom answers_;  // what follows the station's transmissions
  std::vector<Switch> switches_;
  size_t switches_done_ = 0;
  bool on_ = false;
  bool receive_seen_ = false;  // a station run has begun
  bool transmitting_ = false;  // the line is switched to transmit (PTT)
  bool carrier_ = false;
  bool calling_ = false;  // a call is due at next_call_
  bool held_ = false;     // a call fell due while the station transmitted
  int64_t next_call_ = 0;
  BandContacts contacts_;
  std::optional<BandContacts::Over> answer_;  // the next call is this over to the station
  std::vector<KeyEdge> keying_;  // the station's keying since the line went to transmit
  std::vector<Call> calls_;
  std::string last_heard_;
};

}  // namespace torvak
