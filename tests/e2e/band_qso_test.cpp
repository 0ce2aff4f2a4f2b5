// SPDX-License-Identifier: GPL-3.0-or-later
// A contact with the simulated band, run as a user runs it: the executable headless on
// the script tests/e2e/data/band_qso.txt at --band-seed 1. What each side sent is read
// back in Hell: the band's overs from the capture, ours from the port log's keying.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/band/hell_reader.h"
#include "shell/settings.h"
#include "support/sim_machine.h"
#include "support/torvak_process.h"
#include "tables/glyph_table.h"

namespace torvak {
namespace {

// The port log's carrier keying on the data latch at 378h, cut into transmissions where
// the line returns to receive.
std::vector<std::vector<KeyEdge>> transmissions(const std::string& log) {
  std::vector<std::vector<KeyEdge>> sent(1);
  std::istringstream lines(log);
  bool carrier = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int64_t cycles = 0;
    std::string port, value;
    fields >> cycles >> port >> value;
    if (port != "378") continue;
    if (value == "F9" && !sent.back().empty()) sent.emplace_back();
    const bool now = value == "F6";
    if (now != carrier) sent.back().push_back({cycles, now});
    carrier = now;
  }
  if (sent.back().empty()) sent.pop_back();
  return sent;
}

TEST(BandQso, TheScriptHoldsAContactWithTheStationThatCalledCq) {
  test::TempDir dir;
  {
    // Four samples a half-dot and the on/off detector: the capture reads back exactly.
    test::SimMachine station;
    station.program.settings.resolution = 4;
    station.program.settings.detector = Detector::kOnOff;
    save_settings(station.program);
    dir.write(kSettingsFileName, station.dir.read(kSettingsFileName));
  }
  const test::ProcessOutcome run =
      test::run_torvak({"--headless", "--script", TORVAK_TEST_DATA "/band_qso.txt", "--band-seed",
                        "1", "--port-log", "ports.log"},
                       dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  GlyphTable font;  // the station's, which the band sends with
  build_glyph_table(font);
  const HellReader reader(font);
  std::vector<std::string> ours;
  for (const std::vector<KeyEdge>& keying : transmissions(dir.read("ports.log"))) {
    ours.push_back(reader.read(keying));
  }
  EXPECT_EQ(ours, (std::vector<std::string>{
                      "DK4JXM DE PA0TOR PA0TOR K",
                      "DK4JXM DE PA0TOR R TNX UR RST 599 599 NAME TOM QTH DELFT BK",
                  }));

  const std::string capture = dir.read("HELLRX1.HRX");
  std::vector<KeyEdge> heard;
  for (size_t k = 0; k < capture.size(); ++k) {
    const bool keyed = static_cast<uint8_t>(capture[k]) >= 128;
    if (heard.empty() ? keyed : keyed != heard.back().carrier) {
      heard.push_back({static_cast<int64_t>(k) * 1217, keyed});
    }
  }
  EXPECT_EQ(reader.read(heard),
            "CQ CQ DE DK4JXM DK4JXM PSE K"
            " PA0TOR DE DK4JXM UR RST 559 559 NAME OLGA QTH LEEDS HW? K"
            " PA0TOR DE DK4JXM R TNX QSO 73 ES GL SK");
}

}  // namespace
}  // namespace torvak
