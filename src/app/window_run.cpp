// SPDX-License-Identifier: GPL-3.0-or-later
// A window run: the station in a window, on real time (host/live/live_run.h), with the
// keying outputs and the sound the options name.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/options.h"
#include "host/band/sim_band.h"
#include "host/common/exit_signals.h"
#include "host/common/lpt_hub.h"
#include "host/guard/keying_guard.h"
#include "host/live/history_strip.h"
#include "host/live/live_audio.h"
#include "host/live/live_host.h"
#include "host/live/live_run.h"
#include "host/rig/keying_outputs.h"
#include "program/program.h"
#include "shell/main_menu.h"
#include "tools/history_raster.h"
#include "tools/mode_settings.h"
#include "tools/received_samples.h"
#include "tools/station_status_reader.h"

namespace torvak {

namespace {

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
  void release() override { keying_.force_receive(KeyingOutputs::kReleaseGrace); }
  std::optional<double> slant_ppm() const override {
    return sound_ != nullptr ? sound_->slant_ppm() : std::nullopt;
  }
  AudioDetector* audio_detector() override { return sound_ ? sound_->detector() : nullptr; }

 private:
  const AudioOptions& audio_;
  int16_t resolution_;
  KeyingOutputs& keying_;
  std::unique_ptr<LiveAudio> sound_;
};

// The receive history: the samples the station drew, taken on the program's thread,
// drawn into rows by the station's raster on the window's.
class StationHistory final : public HistoryFeed, private HistoryRaster::Rows {
 public:
  ReceivedSamples& samples() { return samples_; }
  bool update(HistoryStrip& strip) override {
    strip_ = &strip;
    return raster_.update(samples_);
  }

 private:
  void start_run(int width, int line_rows, const HistoryRaster::Colours& colours) override {
    strip_->start_run(width, line_rows, colours);
  }
  void set_colours(const HistoryRaster::Colours& colours) override { strip_->set_colours(colours); }
  void append(std::span<const uint8_t> row) override { strip_->append(row); }
  void set_tail(std::span<const uint8_t> pixels, int rows) override {
    strip_->set_tail(pixels, rows);
  }

  ReceivedSamples samples_;
  HistoryRaster raster_{*this};
  HistoryStrip* strip_ = nullptr;
};

}  // namespace

int run_window(const HostOptions& options) {
  // The guard before anything else, while the process has one thread.
  std::string error;
  std::unique_ptr<KeyingGuard> guard;
  if (keys_a_transmitter(options) && !(guard = KeyingGuard::start(error))) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  // Serial lines and the rig are had before anything else opens, as the port is, and
  // handed to the guard.
  const std::unique_ptr<KeyingOutputs> keying =
      KeyingOutputs::open(options.keying, FollowPace::kRealTime, error);
  if (!keying || (guard && !guard->hold(*keying, error))) {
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
  live.guard = guard.get();
  const auto history = std::make_unique<StationHistory>();
  live.history = history.get();
  LiveRun run(std::move(live));
  const int status = run.run([&history](Pc& pc, LiveHost& host) {
    const auto program = std::make_unique<Program>(pc);
    host.watch([&p = *program] { return read_station_status(p); });
    host.watch_receive([&samples = history->samples(), &p = *program] { samples.follow(p); });
    // Nothing looks at the program once it is gone, however it ends.
    struct Unwatched {
      LiveHost& host;
      ~Unwatched() { host.watch_receive({}); }
    } unwatched{host};
    run_program(*program);
  });
  // A rig that stopped answering was reported when it did; the run did not key it.
  const bool rig_lost = keying->rig() != nullptr && keying->rig()->lost();
  const int run_status = status != 0 ? status : rig_lost ? 1 : 0;
  if (guard && quit_signal() != 0) guard->end_now_if_behind(*keying, run_status);
  return run_status;
}

}  // namespace torvak
