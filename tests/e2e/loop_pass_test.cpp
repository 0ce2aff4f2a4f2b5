// SPDX-License-Identifier: GPL-3.0-or-later
// How long one pass of the station loop keeps the foreground busy while it draws, in
// ticks of virtual time, against the 255 ticks after which the sample ring would lose
// samples. The figures are recorded as test properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/band/sim_radio.h"
#include "host/formats/key_names.h"
#include "host/sim/sim_host.h"
#include "shell/main_menu.h"
#include "sim_machine.h"

namespace torvak {
namespace {

constexpr double kTickCycles = 2434.0;  // tick divisor at the default settings

// The simulation host, also timing the stretches between two idle waits. The station
// loop idles once a pass, in its keyboard poll, so each stretch is one pass's work.
class PassTimingHost final : public Host {
 public:
  int64_t advance(int64_t cycles) override { return sim.advance(cycles); }
  void idle_until(int64_t deadline) override {
    const int64_t busy = sim.now() - busy_from_;
    if (sim.now() >= measure_from && sim.now() < measure_to) busy_.push_back(busy);
    sim.idle_until(deadline);
    busy_from_ = sim.now();
  }
  int64_t service(Pc& pc) override { return sim.service(pc); }

  void key(double t, std::string_view name) {
    const auto k = key_by_name(name);
    ASSERT_TRUE(k.has_value()) << name;
    sim.key_at(test::SimMachine::seconds(t), k->character, k->scan_code);
  }
  void type(double t, std::string_view text) {
    for (const KeyStroke& k : keys_for_text(text)) {
      sim.key_at(test::SimMachine::seconds(t), k.character, k.scan_code);
      t += 0.05;
    }
  }
  std::vector<int64_t> passes() const { return busy_; }

  SimHost sim;
  int64_t measure_from = 0;
  int64_t measure_to = 0;

 private:
  int64_t busy_from_ = 0;
  std::vector<int64_t> busy_;
};

struct PassFigures {
  double median_ticks;
  double worst_ticks;
  size_t passes;
};

PassFigures figures(std::vector<int64_t> passes) {
  std::sort(passes.begin(), passes.end());
  if (passes.empty()) return {0.0, 0.0, 0};
  return {static_cast<double>(passes[passes.size() / 2]) / kTickCycles,
          static_cast<double>(passes.back()) / kTickCycles, passes.size()};
}

class LoopPassTest : public ::testing::Test {
 protected:
  PcConfig config() {
    PcConfig c;
    c.workdir = dir.path();
    return c;
  }
  void record(const char* name, const PassFigures& f) {
    RecordProperty(std::string(name) + "_median_ticks", std::to_string(f.median_ticks));
    RecordProperty(std::string(name) + "_worst_ticks", std::to_string(f.worst_ticks));
    RecordProperty(std::string(name) + "_passes", std::to_string(f.passes));
    std::printf("%s: %zu passes, median %.3f ticks, worst %.2f ticks (ring: 255)\n", name, f.passes,
                f.median_ticks, f.worst_ticks);
  }

  test::TempDir dir;
  PassTimingHost host;
  Pc pc{host, config()};
  Program p{pc};
};

// Sixty seconds of reception with a remote station sending all the time, a capture
// running, and the keys a user presses meanwhile (each a status redraw).
TEST_F(LoopPassTest, ReceivingAndDrawingKeepsWellInsideTheRing) {
  SimRadio radio;
  pc.plug_lpt(&radio);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "CQ CQ DE TORVAK ";
  radio.send_hell(test::SimMachine::seconds(2.0), {.level = 0.8}, text);
  radio.set_noise(0, 0.2);
  host.key(1.5, "1");
  host.key(1.55, "ENTER");
  host.key(3.0, "F11");
  host.key(5.0, "PGUP");
  for (int i = 0; i < 10; ++i) {
    const double t = 10.0 + 4.0 * i;
    host.key(t, i % 2 == 0 ? "F8" : "F7");
    host.key(t + 1.0, "UP");
    host.type(t + 2.0, "AB");
  }
  host.key(62.0, "ESC");
  host.key(62.3, "4");
  host.key(62.35, "ENTER");
  host.measure_from = test::SimMachine::seconds(2.0);
  host.measure_to = test::SimMachine::seconds(62.0);
  run_program(p);

  const PassFigures f = figures(host.passes());
  record("receive", f);
  EXPECT_GT(f.passes, 29000u);  // about one pass a tick
  EXPECT_LT(f.worst_ticks, 255.0);
  EXPECT_GT(dir.read("HELLRX1.HRX").size(), 28000u);
}

// Replay paces itself one byte a tick and has no ring to overflow; its longest pass is
// the skip of a million bytes, recorded for comparison.
TEST_F(LoopPassTest, ReplayWithAMillionByteSkip) {
  dir.write("R.HRX", std::string(1500000, '\x80'));
  host.key(1.5, "2");
  host.key(1.55, "ENTER");
  host.type(1.7, "R.HRX");
  host.key(2.2, "ENTER");
  host.key(4.0, "F4");
  host.key(8.0, "ESC");
  host.key(8.3, "4");
  host.key(8.35, "ENTER");
  host.measure_from = test::SimMachine::seconds(2.5);
  host.measure_to = test::SimMachine::seconds(8.0);
  run_program(p);

  const PassFigures f = figures(host.passes());
  record("replay", f);
  EXPECT_GE(p.replay.replay_pos, 1000000u);
}

}  // namespace
}  // namespace torvak
