// A live run: the station in a window, on real time (host/live/live_run.h), with the
// keying outputs and the sound the options name.
#include "host/live/live_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/options.h"
#include "host/audio/live_audio.h"
#include "host/audio/mode_settings.h"
#include "host/common/lpt_hub.h"
#include "host/live/live_host.h"
#include "host/reader/live_reader.h"
#include "host/reader/spot_server.h"
#include "host/rig/keying_outputs.h"
#include "host/sim/sim_band.h"
#include "program/program.h"
#include "shell/main_menu.h"

namespace torvak {

namespace {

// How long a program that does not stop leaves the rig to release its PTT.
constexpr std::chrono::milliseconds kRigReleaseGrace{2000};

// The name DX clusters give each Hell mode.
const char* spot_mode(const HellMode& mode) {
  const std::string_view name = mode.name;
  if (name == "slow") return "SLOWHELL";
  if (name == "x5") return "HELLX5";
  if (name == "x9") return "HELLX9";
  if (name == "fsk245") return "FSKH245";
  if (name == "fsk105") return "FSKH105";
  return "FELDHELL";
}

class StationDevices final : public LiveDevices {
 public:
  // `resolution`: the station's half-dot in ticks, for the sound. `spots`: where the
  // calls read are spotted (nullptr: nowhere).
  StationDevices(const HostOptions& options, int16_t resolution, KeyingOutputs& keying,
                 reader::SpotServer* spots)
      : options_(options),
        audio_(options.audio),
        resolution_(resolution),
        keying_(keying),
        spots_(spots) {}

  bool open(const LiveClock& clock, std::string& error) override {
    sound_ = LiveAudio::open(audio_, resolution_, clock, error);
    if (sound_ != nullptr && sound_->detector() != nullptr) read_text(*sound_->detector());
    return sound_ != nullptr;
  }
  const reader::LiveReader* live_reader() const override { return reader_.get(); }
  void plug(LptHub& hub, Pc& pc) override {
    keying_.plug_into(hub);
    sound_->plug(hub, pc);  // --rx-audio: the detector in place of the band
  }
  void register_line_to_receive(LineToReceive& line) override {
    line.add(
        LineToReceive::Stage::unkey,
        [](void* keying) { static_cast<const KeyingOutputs*>(keying)->lower_lines_from_signal(); },
        &keying_);
  }
  void release() override { keying_.force_receive(kRigReleaseGrace); }
  std::optional<double> slant_ppm() const override {
    return sound_ != nullptr ? sound_->slant_ppm() : std::nullopt;
  }
  AudioDetector* audio_detector() override { return sound_ ? sound_->detector() : nullptr; }

 private:
  // The received audio read as text: HELLTEXT.LOG in the station's folder, the tuned
  // signal's text for the window, spots.
  void read_text(AudioDetector& detector) {
    const HellMode& mode = audio_.hell_mode();
    reader::LiveReaderSettings settings;
    settings.reading.sample_rate = detector.rate();
    settings.reading.half_dots_per_second = mode.half_dots_per_second;
    settings.reading.shift_hz = audio_.shift_hz.value_or(mode.shift_hz);
    settings.mode_name = spot_mode(mode);
    settings.log_path = (std::filesystem::current_path() / reader::kReadTextLog).string();
    const RecentAudio& recent = detector.recent_audio();
    settings.added = [&recent] { return recent.added(); };
    settings.copy = [&recent](int64_t end, std::span<float> out) { return recent.copy(end, out); };
    settings.tuned_hz = [&detector] { return detector.tone_hz(); };
    if (RigPtt* rig = keying_.rig()) settings.dial_hz = [rig] { return rig->dial_hz(); };
    settings.spots = spots_;
    settings.spotter = options_.mycall;
    reader_ = std::make_unique<reader::LiveReader>(std::move(settings));
  }

  const HostOptions& options_;
  const AudioOptions& audio_;
  int16_t resolution_;
  KeyingOutputs& keying_;
  reader::SpotServer* spots_;
  std::unique_ptr<LiveAudio> sound_;
  std::unique_ptr<reader::LiveReader> reader_;  // before the sound it reads goes
};

}  // namespace

int run_live(const HostOptions& options) {
  // Serial lines and the rig are had before anything else opens, as the port is.
  std::string error;
  const std::unique_ptr<KeyingOutputs> keying =
      KeyingOutputs::open(options.keying, FollowPace::kRealTime, error);
  if (!keying) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  // --mode: the program reads Torvak.ini through the mode's view of it.
  std::optional<ModeSettingsView> mode_view;
  if (options.audio.mode != nullptr)
    mode_view.emplace(*options.audio.mode, options.audio.mode_save);
  ModeSettingsView* const view = mode_view ? &*mode_view : nullptr;
  std::unique_ptr<reader::SpotServer> spots;
  if (options.spots_port) {
    spots = reader::SpotServer::start(options.spots_address, *options.spots_port, error);
    if (!spots) {
      std::fprintf(stderr, "torvak: %s\n", error.c_str());
      return 1;
    }
  }
  StationDevices devices(options, station_resolution(std::filesystem::current_path(), view),
                         *keying, spots.get());
  const std::unique_ptr<SimBand> band = build_band(options);
  LiveRunOptions live;
  live.file_view = view;
  live.lpt_base = options.lpt_base;
  live.parport = options.parport;
  live.port_log = options.port_log;
  live.receiver = band.get();
  live.devices = &devices;
  LiveRun run(std::move(live));
  return run.run([](Pc& pc, LiveHost& host) {
    const auto program = std::make_unique<Program>(pc);
    host.watch(*program);
    run_program(*program);
  });
}

}  // namespace torvak
