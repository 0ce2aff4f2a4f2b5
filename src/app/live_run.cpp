// A live run: the station in a window, on real time (host/live/live_run.h), with the
// keying outputs and the sound the options name.
#include "host/live/live_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/options.h"
#include "host/band/sim_band.h"
#include "host/common/lpt_hub.h"
#include "host/live/live_audio.h"
#include "host/live/live_host.h"
#include "host/rig/keying_outputs.h"
#include "program/program.h"
#include "shell/main_menu.h"
#include "tools/mode_settings.h"
#include "tools/station_status_reader.h"

namespace torvak {

namespace {

// How long a program that does not stop leaves the rig to release its PTT.
constexpr std::chrono::milliseconds kRigReleaseGrace{2000};

class StationDevices final : public LiveDevices {
 public:
  // `resolution`: the station's half-dot in ticks, for the sound.
  StationDevices(const AudioOptions& audio, int16_t resolution, KeyingOutputs& keying)
      : audio_(audio), resolution_(resolution), keying_(keying) {}

  bool open(const LiveClock& clock, std::string& error) override {
    sound_ = LiveAudio::open(audio_, resolution_, clock, error);
    return sound_ != nullptr;
  }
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
  bool needs_ticks_on_time() const override { return keying_.keys_anything(); }

 private:
  const AudioOptions& audio_;
  int16_t resolution_;
  KeyingOutputs& keying_;
  std::unique_ptr<LiveAudio> sound_;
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
  StationDevices devices(options.audio, station_resolution(std::filesystem::current_path(), view),
                         *keying);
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
    host.watch([&p = *program] { return read_station_status(p); });
    run_program(*program);
  });
}

}  // namespace torvak
