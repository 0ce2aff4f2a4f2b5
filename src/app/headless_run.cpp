// A headless run: the station on virtual time, driven by a script.
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ios>
#include <iterator>
#include <memory>
#include <optional>

#include "app/options.h"
#include "host/audio/sim_audio.h"
#include "host/common/lpt_hub.h"
#include "host/rig/keying_outputs.h"
#include "host/sim/port_record.h"
#include "host/sim/script.h"
#include "host/sim/script_run.h"
#include "host/sim/sim_band.h"
#include "host/sim/sim_host.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/main_menu.h"

namespace torvak {

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A read error (a directory opens, but cannot be read) throws out of the stream buffer.
  try {
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

// SIGINT, SIGTERM and SIGHUP end a headless run as the end of its script does: the
// program leaves the clean way, so the line is left in receive and every keying output
// (a rig's PTT too) is released.
std::atomic<Pc*> quit_on_signal_pc{nullptr};

class QuitOnSignals {
 public:
  explicit QuitOnSignals(Pc& pc) {
    quit_on_signal_pc = &pc;
    struct sigaction action {};
    action.sa_handler = [](int) {
      if (Pc* target = quit_on_signal_pc.load()) target->request_quit();
    };
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &saved_[i]);
  }
  ~QuitOnSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    quit_on_signal_pc = nullptr;
  }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> saved_{};
};

}  // namespace

int run_headless(const HostOptions& options) {
  const std::optional<std::string> text = read_file(options.script);
  if (!text) {
    std::fprintf(stderr, "torvak: cannot read the script %s: %s\n", options.script.c_str(),
                 std::strerror(errno));
    return 1;
  }
  ScriptError error;
  const std::optional<std::vector<ScriptCommand>> commands = parse_script(*text, error);
  if (!commands) {
    std::fprintf(stderr, "torvak: %s line %d: %s\n", options.script.c_str(), error.line,
                 error.message.c_str());
    return 1;
  }

  std::string audio_error;
  const std::unique_ptr<SimAudio> audio = SimAudio::open(options.audio, audio_error);
  if (!audio) {
    std::fprintf(stderr, "torvak: %s\n", audio_error.c_str());
    return 1;
  }

  std::FILE* log = nullptr;
  if (!options.port_log.empty()) {
    log = std::fopen(options.port_log.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "torvak: cannot write the port log %s: %s\n", options.port_log.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::setvbuf(log, nullptr, _IOFBF, 1 << 20);
  }

  // The keying outputs before the run: one that cannot be had ends it.
  std::string keying_error;
  const std::unique_ptr<KeyingOutputs> keying =
      KeyingOutputs::open(options.keying, FollowPace::kLockStep, keying_error);
  if (!keying) {
    std::fprintf(stderr, "torvak: %s\n", keying_error.c_str());
    if (log != nullptr) std::fclose(log);
    return 1;
  }

  SimHost host;
  PcConfig config;
  config.workdir = ".";  // the station's files live in the current directory
  config.lpt_base = options.lpt_base;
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

  const auto program = std::make_unique<Program>(pc);
  {
    const QuitOnSignals quit_on_signals(pc);
    run_program(*program);
  }

  int status = 0;
  if (!audio->finish(pc.now(), audio_error)) {
    std::fprintf(stderr, "torvak: %s\n", audio_error.c_str());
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
  return status;
}

}  // namespace torvak
