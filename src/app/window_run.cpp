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
#include "host/reader/live_reader.h"
#include "host/reader/spot_server.h"
#include "host/rig/keying_outputs.h"
#include "program/program.h"
#include "shell/main_menu.h"
#include "tools/history_raster.h"
#include "tools/mode_settings.h"
#include "tools/received_samples.h"
#include "tools/station_status_reader.h"

namespace torvak {

namespace {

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
  void release() override { keying_.force_receive(KeyingOutputs::kReleaseGrace); }
  std::optional<double> slant_ppm() const override {
    return sound_ != nullptr ? sound_->slant_ppm() : std::nullopt;
  }
  AudioDetector* audio_detector() override { return sound_ ? sound_->detector() : nullptr; }
  bool needs_ticks_on_time() const override { return keying_.keys_anything(); }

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
    settings.tuned_hz = [&detector] { return detector.followed_tone_hz(); };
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
