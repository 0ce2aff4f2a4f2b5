// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sim/script_run.h"

#include "host/formats/screen_dump.h"

namespace torvak {

namespace {

void fail(ScriptOutcome& outcome, Pc& pc, int line, std::string message) {
  if (outcome.failed_line == 0) {
    outcome.failed_line = line;
    outcome.message = std::move(message);
  }
  pc.request_quit();
}

}  // namespace

int64_t schedule_script(const std::vector<ScriptCommand>& commands, SimHost& host, SimBand& band,
                        ScriptOutcome& outcome, int64_t start) {
  using Kind = ScriptCommand::Kind;
  SimRadio& radio = band.radio();
  int64_t t = start;
  for (const ScriptCommand& cmd : commands) {
    switch (cmd.kind) {
      case Kind::kWait:
        t += cmd.cycles;
        break;
      case Kind::kKeys:
        // All at once, as one action: the PC's key queue feeds the BIOS buffer as it has
        // room. One action for the line, not one per key, keeps a long `type` line small.
        host.at(t, [keys = cmd.keys](Pc& pc) {
          for (const KeyStroke& key : keys) pc.push_key(key.character, key.scan_code);
        });
        break;
      case Kind::kScreen:
      case Kind::kScreenshot:
        host.at(t, [&outcome, file = cmd.file, line = cmd.line,
                    text = cmd.kind == Kind::kScreen](Pc& pc) {
          std::string error;
          const bool ok =
              text ? write_screen_text(pc, file, error) : write_screenshot(pc, file, error);
          if (!ok) fail(outcome, pc, line, "cannot write " + file + ": " + error);
        });
        break;
      // The receiver and the band take each setting with the time it starts from, so
      // they are given them all now, exactly at their times.
      case Kind::kRadioLevel:
        radio.set_level(t, cmd.level);
        break;
      case Kind::kRadioNoise:
        radio.set_noise(t, cmd.level);
        break;
      case Kind::kRadioOwn:
        radio.set_own(t, cmd.level);
        break;
      case Kind::kRadioHell:
        radio.send_hell(t, HellSignal{.level = cmd.level}, cmd.text);
        break;
      case Kind::kRadioBand:
        band.set_on(t, cmd.on);
        break;
    }
  }
  host.quit_at(t);
  return t;
}

}  // namespace torvak
