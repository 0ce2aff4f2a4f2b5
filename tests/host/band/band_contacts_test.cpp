// SPDX-License-Identifier: GPL-3.0-or-later
// The band's side of a contact, over by over: who answers what the station sent, with
// which over, for how long a station listens, and that a station answers only its own
// call.
#include "host/band/band_contacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvak {
namespace {

constexpr int64_t kSecond = kTimerInputHz;

// What the station sends, and how the band's reply begins and ends ("": none).
struct Over {
  double at_s;  // the transmission's end
  const char* sent;
  const char* reply_starts;
  const char* reply_ends;
};

struct Case {
  const char* name;
  std::vector<Over> overs;
};

// DK4JXM and SP9XY called CQ, ending at 0 s.
void run(const Case& c) {
  SCOPED_TRACE(c.name);
  BandContacts contacts;
  const HellSignal dk{.level = 0.8, .speed_error_ppm = 40};
  contacts.called_cq("DK4JXM", dk, 0);
  contacts.called_cq("SP9XY", {.level = 0.9}, 0);
  BandRandom random(3);
  for (const Over& over : c.overs) {
    SCOPED_TRACE(over.sent);
    const auto at = static_cast<int64_t>(over.at_s * kSecond);
    const std::optional<BandContacts::Over> reply = contacts.reply(over.sent, at, random);
    if (over.reply_starts[0] == '\0') {
      EXPECT_FALSE(reply) << reply->text;
      continue;
    }
    ASSERT_TRUE(reply);
    const std::string& text = reply->text;
    EXPECT_EQ(text.rfind(over.reply_starts, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(over.reply_ends)) << text;
    EXPECT_EQ(text.substr(text.find(" DE ") + 4, reply->call.size()), reply->call) << text;
    // The same station sounds the same in every over.
    if (reply->call == "DK4JXM") {
      EXPECT_EQ(reply->signal.speed_error_ppm, dk.speed_error_ppm);
    }
    // Its over lasts 20 s; it listens from its end.
    contacts.sent(*reply, at + 25 * kSecond);
  }
}

TEST(BandContacts, AStationThatCalledCqAnswersItsCallWithAReportAndOurReportWithIts73) {
  const Case cases[] = {
      {"a whole contact",
       {{30, "DK4JXM DE PA0TOR PA0TOR K", "PA0TOR DE DK4JXM UR RST ", " HW? K"},
        {90, "DK4JXM DE PA0TOR R TNX UR RST 599 NAME TOM BK", "PA0TOR DE DK4JXM R TNX QSO 73",
         " SK"},
        // Its contact is over: it answers no more.
        {150, "DK4JXM DE PA0TOR TU 73 SK", "", ""}}},
      {"the other station, our call taken from after DE",
       {{30, "SP9XY SP9XY DE HB9/PA0TOR K", "HB9/PA0TOR DE SP9XY UR RST ", " HW? K"}}},
      {"only its own call: a wrong call, or its call after DE, is no call to it",
       {{30, "DK4JXN DE PA0TOR K", "", ""},
        {40, "TEST DE DK4JXM", "", ""},
        {50, "DK4JXM DE PA0TOR K", "PA0TOR DE DK4JXM UR RST ", " HW? K"}}},
      {"its call with no call of ours: QRZ?, and it keeps listening",
       {{30, "DK4JXM DK4JXM K", "QRZ? DE DK4JXM K", "QRZ? DE DK4JXM K"},
        {80, "DK4JXM DE PA0TOR K", "PA0TOR DE DK4JXM UR RST ", " HW? K"}}},
      {"two minutes after its CQ it has gone", {{121, "DK4JXM DE PA0TOR PA0TOR K", "", ""}}},
      {"two minutes after its last over it has gone",
       {{30, "DK4JXM DE PA0TOR PA0TOR K", "PA0TOR DE DK4JXM UR RST ", " HW? K"},
        {176, "DK4JXM DE PA0TOR R TNX UR RST 599 BK", "", ""}}},
  };
  for (const Case& c : cases) run(c);
}

TEST(BandContacts, OurCqIsAnsweredByANewStationThatThenSendsIts73ToOurReport) {
  BandContacts contacts;
  BandRandom random(5);
  const std::optional<BandContacts::Over> answer =
      contacts.reply("CQ CQ DE PA0TOR PA0TOR K", 0, random);
  ASSERT_TRUE(answer);
  const std::string& call = answer->call;
  EXPECT_TRUE(is_call_sign(call));
  EXPECT_EQ(answer->text.rfind("PA0TOR DE " + call + " " + call + " UR ", 0), 0u) << answer->text;
  contacts.sent(*answer, 15 * kSecond);

  // A transmission to nobody is no over of the contact.
  EXPECT_FALSE(contacts.reply("TEST TEST", 20 * kSecond, random));
  const std::optional<BandContacts::Over> last =
      contacts.reply(call + " DE PA0TOR R TNX UR 599 599 BK", 40 * kSecond, random);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->call, call);
  EXPECT_EQ(last->signal.level, answer->signal.level);
  // It gave no name yet: the 73 does.
  EXPECT_EQ(last->text.rfind("PA0TOR DE " + call + " R TNX RPT NAME ", 0), 0u) << last->text;
  EXPECT_TRUE(last->text.ends_with(" 73 SK")) << last->text;

  // A CQ without a call sign: a station asks for one, and gives its report when called.
  const std::optional<BandContacts::Over> qrz = contacts.reply("CQ CQ CQ", 60 * kSecond, random);
  ASSERT_TRUE(qrz);
  EXPECT_EQ(qrz->text, "QRZ? DE " + qrz->call + " " + qrz->call + " K");
  const std::optional<BandContacts::Over> report =
      contacts.reply(qrz->call + " DE PA0TOR K", 80 * kSecond, random);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->text.rfind("PA0TOR DE " + qrz->call + " UR RST ", 0), 0u) << report->text;
}

}  // namespace
}  // namespace torvak
