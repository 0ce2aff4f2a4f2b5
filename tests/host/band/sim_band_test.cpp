// SPDX-License-Identifier: GPL-3.0-or-later
// The band on the printer port, driven by the data latch alone and heard through the
// status register: when its stations call, that they wait for a transmission to end, the
// answer to a CQ and a contact read off the keying, the own carrier, switching off and on,
// and seeds.
#include "host/band/sim_band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/band/band_traffic.h"
#include "platform/timer_clock.h"

namespace torvak {
namespace {

constexpr uint8_t kReceive = 0xF9;
constexpr uint8_t kStandby = 0xF5;
constexpr uint8_t kCarrier = 0xF6;
constexpr int64_t kPoll = 1217;         // a tick at resolution 4
constexpr int64_t kHalfDot = 2 * 2434;  // the station's half-dot at the default settings

int64_t seconds(double s) { return static_cast<int64_t>(s * kTimerInputHz); }

bool signal_at(SimBand& band, int64_t t) { return (band.status(t) & 0x20) == 0; }

// The on/off detector's view of the band from `from` to `to`, polled as ticks poll it.
std::vector<KeyEdge> heard(SimBand& band, int64_t from, int64_t to) {
  std::vector<KeyEdge> edges;
  bool on = false;
  for (int64_t t = from; t < to; t += kPoll) {
    if (signal_at(band, t) == on) continue;
    on = !on;
    edges.push_back({t, on});
  }
  if (on) edges.push_back({to, false});
  return edges;
}

// When each call begins: the first signal after more than 1.5 s without one.
std::vector<int64_t> onsets(const std::vector<KeyEdge>& edges) {
  std::vector<int64_t> out;
  int64_t last_off = INT64_MIN / 2;
  for (const KeyEdge& e : edges) {
    if (e.carrier && e.cycles - last_off > seconds(1.5)) out.push_back(e.cycles);
    if (!e.carrier) last_off = e.cycles;
  }
  return out;
}

// The station keys `text` in Hell from `t` (its line already in standby); with `convert`
// it also takes D7 low and back on every tick, as the converter's measurement does.
// Returns the time the text ends.
int64_t send(SimBand& band, int64_t t, const std::string& text, bool convert) {
  std::vector<bool> half_dots;
  for (const char c : text) {
    for (const char* glyph :
         {band.radio().font().slot[static_cast<uint8_t>(c)], band.radio().font().slot[1]}) {
      for (const char* d = glyph; *d >= '0' && *d <= '3'; ++d) {
        half_dots.push_back(((*d - '0') & 2) != 0);
        half_dots.push_back(((*d - '0') & 1) != 0);
      }
    }
  }
  uint8_t line = kStandby;
  for (const bool keyed : half_dots) {
    const uint8_t now = keyed ? kCarrier : kStandby;
    if (now != line) band.data_written(t, now);
    line = now;
    if (convert) {
      band.data_written(t + 10, static_cast<uint8_t>(line & 0x7F));
      band.data_written(t + 400, line);
    }
    t += kHalfDot;
  }
  band.data_written(t, kStandby);
  return t;
}

TEST(SimBand, FirstCallWithinTenSecondsOfTheRunThenEveryTwentyToSixty) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SimBand band(seed);
    band.set_on(0, true);
    // The station run starts when the line first goes to receive.
    const int64_t run = seconds(seed % 2 == 0 ? 0.5 : 30.0);
    EXPECT_TRUE(heard(band, 0, run).empty());
    band.data_written(run, kReceive);
    const std::vector<int64_t> calls = onsets(heard(band, run, run + seconds(400)));
    ASSERT_GE(calls.size(), 7u);
    EXPECT_GE(calls[0] - run, seconds(2.0));
    EXPECT_LE(calls[0] - run, seconds(10.1));  // a glyph's blank columns may come first
    for (size_t i = 1; i < calls.size(); ++i) {
      EXPECT_GE(calls[i] - calls[i - 1], seconds(19.9)) << "call " << i;
      EXPECT_LE(calls[i] - calls[i - 1], seconds(60.1)) << "call " << i;
    }
  }
}

TEST(SimBand, TheSameSeedGivesTheSameBandAnotherSeedAnother) {
  const auto listen = [](uint64_t seed) {
    SimBand band(seed);
    band.set_on(0, true);
    band.data_written(0, kReceive);
    std::vector<uint8_t> status;
    for (int64_t t = 0; t < seconds(150); t += kPoll) status.push_back(band.status(t));
    return status;
  };
  const std::vector<uint8_t> a = listen(7);
  EXPECT_EQ(a, listen(7));
  EXPECT_NE(a, listen(8));
}

TEST(SimBand, StationsWaitWhileTheStationTransmits) {
  SimBand band(3);
  band.set_on(0, true);
  band.data_written(0, kReceive);
  band.data_written(seconds(0.5), kStandby);  // in transmit before anyone calls
  EXPECT_TRUE(heard(band, 0, seconds(45)).empty());
  band.data_written(seconds(45), kReceive);
  const std::vector<int64_t> calls = onsets(heard(band, seconds(45), seconds(60)));
  ASSERT_FALSE(calls.empty());
  EXPECT_GE(calls[0], seconds(47));
  EXPECT_LE(calls[0], seconds(51.1));
}

TEST(SimBand, ACqReadOffTheLatchIsAnsweredAFewSecondsAfterItEnds) {
  struct Case {
    const char* sent;
    bool convert;
    std::string answer_starts;  // empty: no answer, the held call comes instead
  };
  const Case cases[] = {
      {"CQ CQ DE PA0XYZ PA0XYZ K", false, "PA0XYZ DE "},
      {"CQ CQ DE PA0XYZ PA0XYZ K", true, "PA0XYZ DE "},
      {"CQ CQ CQ PSE K", false, "QRZ? DE "},
      {"TEST DE PA0XYZ", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    SimBand band(11);
    band.set_on(0, true);
    band.data_written(0, kReceive);
    band.data_written(seconds(1), kStandby);
    const int64_t sent = send(band, seconds(1.1), c.sent, c.convert);
    const int64_t end = sent + seconds(0.5);
    band.data_written(end, kReceive);
    EXPECT_EQ(band.last_heard(), c.sent);

    const std::vector<KeyEdge> edges = heard(band, end, end + seconds(25));
    const std::vector<int64_t> calls = onsets(edges);
    ASSERT_FALSE(calls.empty());
    const std::string text = HellReader(band.radio().font()).read(edges);
    if (c.answer_starts.empty()) {
      EXPECT_EQ(text.find("PA0XYZ"), std::string::npos) << text;
      EXPECT_EQ(text.find("QRZ?"), std::string::npos) << text;
      continue;
    }
    EXPECT_GE(calls[0] - end, seconds(2.0));
    EXPECT_LE(calls[0] - end, seconds(4.1));
    // "<their call> DE <call> <call> UR <report> <report> K", or QRZ? for no call given.
    EXPECT_EQ(text.substr(0, c.answer_starts.size()), c.answer_starts) << text;
    const std::string rest = text.substr(c.answer_starts.size());
    const std::string call = rest.substr(0, rest.find(' '));
    EXPECT_TRUE(is_call_sign(call)) << text;
    EXPECT_EQ(rest.substr(call.size(), call.size() + 2), " " + call + " ") << text;
    EXPECT_EQ(text.back(), 'K') << text;
  }
}

// A contact over the latch: the station calls the band's first CQ, gets a report from the
// same station (its level and clock error), sends its own and gets a 73; between the
// overs the band leaves the frequency to the station for 20 s at least.
TEST(SimBand, AStationThatCalledCqHoldsAContactReadOffTheLatch) {
  SimBand band(1);
  band.set_on(0, true);
  band.data_written(0, kReceive);
  std::vector<KeyEdge> edges = heard(band, 0, seconds(25));
  ASSERT_EQ(band.calls().size(), 1u);
  const SimBand::Call cq = band.calls()[0];
  ASSERT_TRUE(calls_cq(cq.text)) << cq.text;
  const HellReader reader(band.radio().font());
  EXPECT_EQ(reader.read(edges), cq.text);

  int64_t t = seconds(25);
  const std::string overs[] = {cq.call + " DE PA0TOR PA0TOR K",
                               cq.call + " DE PA0TOR R TNX UR RST 599 599 NAME TOM BK"};
  const std::string replies[] = {"PA0TOR DE " + cq.call + " UR RST ",
                                 "PA0TOR DE " + cq.call + " R TNX QSO 73 ES GL SK"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(overs[i]);
    band.data_written(t, kStandby);
    t = send(band, t + seconds(0.1), overs[i], false) + seconds(0.5);
    band.data_written(t, kReceive);
    EXPECT_EQ(band.last_heard(), overs[i]);
    edges = heard(band, t, t + seconds(30));
    ASSERT_EQ(band.calls().size(), 2u + static_cast<size_t>(i));
    const SimBand::Call& reply = band.calls().back();
    EXPECT_TRUE(reply.answer);
    EXPECT_EQ(reply.call, cq.call);
    EXPECT_EQ(reply.signal.speed_error_ppm, cq.signal.speed_error_ppm);
    EXPECT_EQ(reader.read(edges).rfind(replies[i], 0), 0u) << reader.read(edges);
    t = reply.end + seconds(19.9);
    EXPECT_TRUE(heard(band, reply.end, t).empty());
  }
}

TEST(SimBand, OwnCarrierIsHeardAndOffSilencesTheBandUntilItIsOnAgain) {
  SimBand band(5);
  band.set_on(0, true);
  band.set_on(seconds(25), false);
  band.set_on(seconds(100), true);
  band.data_written(0, kReceive);
  // Before anyone calls: the station's own carrier, only while keyed.
  band.data_written(seconds(1.0), kStandby);
  EXPECT_FALSE(signal_at(band, seconds(1.05)));
  band.data_written(seconds(1.1), kCarrier);
  EXPECT_TRUE(signal_at(band, seconds(1.15)));
  band.data_written(seconds(1.2), kStandby);
  EXPECT_FALSE(signal_at(band, seconds(1.25)));
  band.data_written(seconds(1.3), kReceive);

  // A call on the air at the switch ends as sent (20 s at most); then nothing, not even
  // the own carrier, until the band is on again.
  EXPECT_FALSE(onsets(heard(band, seconds(1.3), seconds(25))).empty());
  EXPECT_TRUE(heard(band, seconds(45), seconds(100)).empty());
  band.data_written(seconds(60), kStandby);
  band.data_written(seconds(60.1), kCarrier);
  EXPECT_FALSE(signal_at(band, seconds(60.2)));
  band.data_written(seconds(60.3), kReceive);
  const std::vector<int64_t> calls = onsets(heard(band, seconds(100), seconds(115)));
  ASSERT_FALSE(calls.empty());
  EXPECT_GE(calls[0], seconds(102));
  EXPECT_LE(calls[0], seconds(110.1));
}

}  // namespace
}  // namespace torvak
