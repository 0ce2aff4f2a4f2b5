// SPDX-License-Identifier: GPL-3.0-or-later
// The rig's PTT through Hamlib: the dummy rig behind a rigctld of the test's own follows
// a Hell transmission of the whole program on virtual time, is released at the end, and
// a rigctld that goes away mid-run is reported once and left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/common/lpt_hub.h"
#include "host/rig/keying_outputs.h"
#include "shell/main_menu.h"
#include "support/key_script.h"
#include "support/rigctld.h"

namespace torvak {
namespace {

using test::at;
using test::press;

KeyingSetup rig_setup(const std::string& address) {
  KeyingSetup setup;
  setup.ptt_rig = true;
  setup.rig_model = 2;  // Hamlib's NET rigctl
  setup.rig_port = address;
  return setup;
}

// The program on the simulated PC with the rig's PTT on its printer port, in lock step
// (each change followed before the program goes on).
class RigRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    keying_ = KeyingOutputs::open(rig_setup(rigctld_.address()), FollowPace::kLockStep, error);
    ASSERT_TRUE(keying_) << error;
    keying_->plug_into(hub_);
    m_.pc.plug_lpt(&hub_);
  }
  // What the rig says its PTT is at `t`, beside the latch byte then.
  void check_at(double t) {
    ++checks_;
    at(m_, t, [this, t] { steps_.push_back({t, m_.pc.lpt_data(), rigctld_.ptt()}); });
  }
  void start_hell(double t) {
    press(m_, t, "1");
    press(m_, t + 0.05, "ENTER");
    test::type_text(m_, t + 0.5, "CQ DE TORVAK");
    press(m_, t + 1.0, "F2");
  }
  void finish(double t) {
    press(m_, t, "ESC");
    press(m_, t + 0.2, "4");
    press(m_, t + 0.25, "ENTER");
    run_program(m_.program);
  }

  struct Step {
    double t;
    uint8_t latch;
    int ptt;
  };
  test::Rigctld rigctld_;
  test::SimMachine m_;
  LptHub hub_;
  std::unique_ptr<KeyingOutputs> keying_;
  std::vector<Step> steps_;
  size_t checks_ = 0;  // scheduled
};

TEST_F(RigRun, PttFollowsTheTransmitStatesAndIsReleasedAtTheEnd) {
  ASSERT_EQ(rigctld_.ptt(), 0);
  start_hell(1.5);
  check_at(2.4);   // receive, text typed
  check_at(2.55);  // TX standby: the 100 ms before the first column
  for (double t = 2.7; t < 4.0; t += 0.05) check_at(t);  // carrier keyed and not
  press(m_, 4.0, "F1");
  check_at(4.1);
  press(m_, 4.5, "F3");  // Morse as well
  check_at(4.8);
  finish(5.5);

  ASSERT_EQ(steps_.size(), checks_);
  bool keyed_seen = false;
  bool standby_seen = false;
  for (const Step& s : steps_) {
    const bool transmit = latch_lines(s.latch).transmit;
    EXPECT_EQ(s.ptt, transmit ? 1 : 0) << "at " << s.t << " s, latch " << int(s.latch);
    keyed_seen |= latch_lines(s.latch).carrier;
    standby_seen |= s.latch == 0xF5;
  }
  EXPECT_TRUE(keyed_seen && standby_seen);
  EXPECT_EQ(steps_.front().ptt, 0);
  EXPECT_EQ(steps_[1].latch, 0xF5);
  keying_.reset();
  EXPECT_EQ(rigctld_.ptt(), 0);
}

TEST_F(RigRun, ARigctldKilledMidRunIsReportedOnceAndLeftAlone) {
  start_hell(1.5);
  check_at(3.0);
  at(m_, 3.1, [this] { rigctld_.kill(); });
  press(m_, 3.5, "F1");  // this release finds no rigctld
  press(m_, 4.0, "F2");
  press(m_, 4.5, "F1");
  testing::internal::CaptureStderr();
  finish(5.0);
  const std::string said = testing::internal::GetCapturedStderr();

  ASSERT_EQ(steps_.size(), 1u);
  EXPECT_EQ(steps_[0].ptt, 1);
  EXPECT_EQ(said, "torvak: the rig (Hamlib model 2 at " + rigctld_.address() +
                      ") stopped answering (IO error) when asked to return to receive: check "
                      "that it is not still transmitting; it is not keyed again in this run\n");
  ASSERT_TRUE(keying_->rig() != nullptr);
  EXPECT_TRUE(keying_->rig()->lost());
}

// A rigctld that keeps its connection but answers nothing: the one call that finds it
// waits for Hamlib's time-out, every later change passes the rig by.
TEST_F(RigRun, ARigThatStopsAnsweringHoldsUpOneChangeOnly) {
  start_hell(1.5);
  at(m_, 2.0, [this] { rigctld_.freeze(); });
  press(m_, 3.5, "F1");
  press(m_, 4.0, "F2");
  press(m_, 4.5, "F1");
  testing::internal::CaptureStderr();
  finish(5.0);
  const std::string said = testing::internal::GetCapturedStderr();
  rigctld_.unfreeze();

  // Which call meets the frozen rig first depends on how far rigctld had got with the
  // one before it: the switch to transmit or the return to receive. Either is said once.
  const std::string rig = "torvak: the rig (Hamlib model 2 at " + rigctld_.address() +
                          ") stopped answering (Communication timed out) when asked to ";
  EXPECT_TRUE(said ==
                  rig + "transmit: a release was sent, and it is not keyed again in this run\n" ||
              said == rig +
                          "return to receive: check that it is not still transmitting; it is not "
                          "keyed again in this run\n")
      << said;
  EXPECT_TRUE(keying_->rig()->lost());
}

// The text reader asks for the dial frequency through the PTT's own connection; while
// the station transmits it is not asked.
TEST_F(RigRun, TellsTheDialFrequencyInReceive) {
  RigPtt* rig = keying_->rig();
  ASSERT_TRUE(rig != nullptr);
  const std::optional<double> dial = rig->dial_hz();
  ASSERT_TRUE(dial);
  EXPECT_GT(*dial, 0);
  std::optional<double> while_sending = 0.0;
  start_hell(1.5);
  at(m_, 3.0, [&] { while_sending = rig->dial_hz(); });
  finish(4.0);
  EXPECT_FALSE(while_sending);
}

TEST(RigPtt, SaysWhyTheRigCannotBeHad) {
  struct Case {
    KeyingSetup setup;
    std::string message;
  };
  KeyingSetup unknown_model = rig_setup("");
  unknown_model.rig_model = 999999;
  KeyingSetup missing_device = rig_setup("/dev/torvak-none");
  missing_device.rig_model = 1;
  const Case cases[] = {
      {rig_setup("127.0.0.1:1"),
       "cannot reach the rig (Hamlib model 2 at 127.0.0.1:1): IO error; is rigctld running "
       "there?"},
      {unknown_model, "--rig: Hamlib has no rig model 999999 (rigctl --list shows the models)"},
      {missing_device,
       "--rig-port: no serial device /dev/torvak-none (is the adapter plugged in?)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(KeyingOutputs::open(c.setup, FollowPace::kRealTime, error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
}  // namespace torvak
