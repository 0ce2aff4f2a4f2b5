// SPDX-License-Identifier: GPL-3.0-or-later
// A headless run: the station on virtual time, driven by a script.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/file_checks.h"
#include "app/options.h"
#include "host/audio/sim_audio.h"
#include "host/band/sim_band.h"
#include "host/common/exit_signals.h"
#include "host/common/line_to_receive.h"
#include "host/common/lpt_hub.h"
#include "host/common/program_thread.h"
#include "host/common/quit_bounded_output.h"
#include "host/guard/keying_guard.h"
#include "host/rig/keying_outputs.h"
#include "host/sim/port_record.h"
#include "host/sim/script.h"
#include "host/sim/script_run.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "platform/safe_file.h"
#include "program/program.h"
#include "shell/main_menu.h"
#include "tools/mode_settings.h"

namespace torvak {

namespace {

// Far longer than any script a person or a generator writes; a file that would fill the
// memory (a device, a mistaken name) is refused at this size.
constexpr int64_t kMaxScriptBytes = int64_t{16} << 20;

}  // namespace

int run_headless(const HostOptions& options) {
  // The guard before anything else, while the process has one thread.
  std::string error;
  std::unique_ptr<KeyingGuard> guard;
  if (keys_a_transmitter(options) && !(guard = KeyingGuard::start(error))) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  std::string why;
  const std::optional<std::string> text = read_regular(options.script, kMaxScriptBytes, why);
  if (!text) {
    std::fprintf(stderr, "torvak: cannot read the script %s: %s\n", options.script.c_str(),
                 why.c_str());
    return 1;
  }
  ScriptError script_error;
  const std::optional<std::vector<ScriptCommand>> commands = parse_script(*text, script_error);
  if (!commands) {
    std::fprintf(stderr, "torvak: %s line %d: %s\n", options.script.c_str(), script_error.line,
                 script_error.message.c_str());
    return 1;
  }
  for (const ScriptCommand& command : *commands) {
    if (command.file.empty()) continue;
    const std::string refused = check_script_output(options, command.file);
    if (!refused.empty()) {
      std::fprintf(stderr, "torvak: %s line %d: %s\n", options.script.c_str(), command.line,
                   refused.c_str());
      return 1;
    }
  }

  // --mode: the program reads Torvak.ini through the mode's view of it.
  std::optional<ModeSettingsView> mode_view;
  if (options.audio.mode != nullptr)
    mode_view.emplace(*options.audio.mode, options.audio.mode_save);
  ModeSettingsView* const view = mode_view ? &*mode_view : nullptr;
  const std::unique_ptr<SimAudio> audio =
      SimAudio::open(options.audio, station_resolution(".", view), error);
  if (!audio) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }

  std::FILE* log = nullptr;
  if (!options.port_log.empty()) {
    log = open_quit_bounded_output(options.port_log);
    if (log == nullptr) {
      std::fprintf(stderr, "torvak: cannot write the port log %s: %s\n", options.port_log.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::setvbuf(log, nullptr, _IOFBF, 1 << 20);
  }

  // The keying outputs before the run, each handed to the guard: one that cannot be had
  // ends it.
  const std::unique_ptr<KeyingOutputs> keying =
      KeyingOutputs::open(options.keying, FollowPace::kLockStep, error);
  if (!keying || (guard && !guard->hold(*keying, error))) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    if (log != nullptr) std::fclose(log);
    return 1;
  }

  SimHost host;
  PcConfig config;
  config.workdir = ".";  // the station's files live in the current directory
  config.lpt_base = options.lpt_base;
  config.file_view = view;
  Pc pc(host, config);
  const std::unique_ptr<SimBand> band = build_band(options);
  LptHub hub;
  hub.set_input(band.get());
  audio->plug(hub, host, pc);  // --rx-audio: the detector in place of the band
  keying->plug_into(hub);
  pc.plug_lpt(&hub);
  std::optional<PortLogFile> port_log;
  if (log != nullptr) {
    port_log.emplace(log);
    pc.set_port_observer(&*port_log);
  }
  ScriptOutcome outcome;
  schedule_script(*commands, host, *band, outcome);

  // The window run's way out: a quit signal stops the program the way the script's end
  // does (the line left in receive, every keying output released, the settings saved);
  // a fault or a program that does not stop puts the line in receive; a fatal signal
  // lowers the serial lines before the process dies of it, and the guard does the rest.
  LineToReceive line;
  line.add(
      LineToReceive::Stage::unkey,
      [](void* outputs) { static_cast<const KeyingOutputs*>(outputs)->lower_lines_from_signal(); },
      keying.get());
  const RunSignals signals(line);
  ProgramThread::Parts parts;
  parts.body = [&pc] {
    const auto program = std::make_unique<Program>(pc);
    run_program(*program);
  };
  parts.ask_to_stop = [&pc, &keying] {
    pc.request_quit();
    keying->stop_pacing();
  };
  parts.line_to_receive = [&line, &keying] {
    line.run();
    keying->force_receive(KeyingOutputs::kReleaseGrace);
  };
  SteadyGraceClock clock;
  int status = 0;
  {
    ProgramThread runner(std::move(parts), clock);
    if (runner.wait() == ProgramThread::State::abandoned) {
      if (log != nullptr) std::fflush(log);
      std::_Exit(1);
    }
    status = runner.status();
  }

  if (!audio->finish(pc.now(), error)) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    status = 1;
  }
  if (log != nullptr && (std::ferror(log) != 0 || std::fclose(log) != 0)) {
    std::fprintf(stderr, "torvak: the port log %s could not be written completely\n",
                 options.port_log.c_str());
    status = 1;
  }
  if (outcome.failed_line != 0) {
    std::fprintf(stderr, "torvak: %s line %d: %s\n", options.script.c_str(), outcome.failed_line,
                 outcome.message.c_str());
    status = 1;
  }
  if (keying->rig() != nullptr && keying->rig()->lost()) status = 1;
  // The script was cut short: not a success, whatever else went well.
  if (const int signal = quit_signal(); signal != 0) {
    std::fprintf(stderr, "torvak: SIG%s: the script was stopped; the station left the clean way\n",
                 signal_name(signal));
    status = 128 + signal;
    if (guard) guard->end_now_if_behind(*keying, status);
  }
  return status;
}

}  // namespace torvak
