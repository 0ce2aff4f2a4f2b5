#include "host/sim/script_run.h"

#include "host/sim/screen_dump.h"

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

int64_t schedule_script(const std::vector<ScriptCommand>& commands, SimHost& host, SimRadio& radio,
                        ScriptOutcome& outcome, int64_t start) {
  using Kind = ScriptCommand::Kind;
  int64_t t = start;
  for (const ScriptCommand& cmd : commands) {
    switch (cmd.kind) {
      case Kind::kWait:
        t += cmd.cycles;
        break;
      case Kind::kKeys:
        // All at once: the PC's key queue feeds the BIOS buffer as it has room.
        for (const KeyStroke& key : cmd.keys) host.key_at(t, key.character, key.scan_code);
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
      case Kind::kRadioLevel:
        host.at(t, [&radio, t, level = cmd.level](Pc&) { radio.set_level(t, level); });
        break;
      case Kind::kRadioNoise:
        host.at(t, [&radio, t, level = cmd.level](Pc&) { radio.set_noise(t, level); });
        break;
      case Kind::kRadioOwn:
        host.at(t, [&radio, t, level = cmd.level](Pc&) { radio.set_own(t, level); });
        break;
      case Kind::kRadioHell:
        host.at(t, [&radio, t, level = cmd.level, text = cmd.text](Pc&) {
          radio.send_hell(t, level, text);
        });
        break;
    }
  }
  host.quit_at(t);
  return t;
}

}  // namespace torvak
