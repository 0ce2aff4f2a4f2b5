// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_run.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "host/common/exit_signals.h"
#include "host/common/lpt_hub.h"
#include "host/common/program_thread.h"
#include "host/guard/keying_guard.h"
#include "host/live/display_errors.h"
#include "host/live/frame_exchange.h"
#include "host/live/history_strip.h"
#include "host/live/history_view.h"
#include "host/live/live_host.h"
#include "host/live/live_input.h"
#include "host/live/live_port_log.h"
#include "host/live/live_view.h"
#include "host/live/live_window.h"
#include "host/live/ppdev_port.h"
#include "host/live/read_text_line.h"
#include "host/live/realtime.h"
#include "host/live/speaker_audio.h"
#include "host/live/stderr_muted.h"
#include "host/live/waterfall_panel.h"
#include "host/reader/live_reader.h"

namespace torvak {

namespace {

// The history's newest line grows by about three columns between two looks.
constexpr uint64_t kHistoryEveryMs = 200;
// The waterfall is drawn at most this often (eight times a second).
constexpr uint64_t kPanelEveryMs = 125;

// While the transmitter is switched to send, the tick's timing is what the other station
// sees: a program's thread at real-time priority then waits out the last stretch before
// each deadline awake, which costs that stretch's CPU for each tick of the transmission
// (about a tenth of a core) and nothing while receiving. On normal scheduling it does
// not: a thread that spins is taken off the CPU all the more by a busy computer.
class AwakeWhileSending final : public LatchOutput {
 public:
  static constexpr int64_t kAwakeCycles = kTimerInputHz / 5000;  // 200 us
  AwakeWhileSending(LiveHost& host, const std::atomic<bool>& realtime)
      : host_(host), realtime_(realtime) {}
  void lines_changed(int64_t /*cycles*/, LatchLines lines) override {
    host_.set_awake_before_deadline(lines.transmit && realtime_ ? kAwakeCycles : 0);
  }

 private:
  LiveHost& host_;
  const std::atomic<bool>& realtime_;
};

}  // namespace

std::atomic<LiveRun*> LiveRun::in_progress_{nullptr};

LiveRun::LiveRun(LiveRunOptions options) : options_(std::move(options)) {}

LiveRun::~LiveRun() = default;

int LiveRun::run(const ProgramBody& body) {
  // Quit signals are ours, not SDL's: SDL would turn only SIGINT and SIGTERM into a quit.
  const RunSignals signals(line_);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  FrameExchange frames;
  // Only what the ticks key on the host's clock needs them on time, and the port log,
  // which notes when each byte was written on that clock; the rest (sound, the simulated
  // band) hears the PC's own time and takes the ticks in batches.
  const bool on_time = !options_.parport.empty() || !options_.port_log.empty() ||
                       (options_.devices != nullptr && options_.devices->needs_ticks_on_time());
  const TickPace pace = on_time ? TickPace::kOnTime : TickPace::kBatched;
  MonotonicTime time(pc_trail(pace));
  LiveHost host(time, &frames, pace);
  // Whichever way run() ends, the window, the sound and the devices are let go while the
  // host and the signal handlers are still there.
  struct LetGo {
    LiveRun& run;
    ~LetGo() {
      run.close_window();
      run.finish_port_log();
      run.parport_.reset();
    }
  } let_go{*this};

  // The real port and the port log first: either failing ends the run before a window
  // opens.
  std::string error;
  if (!open_outputs(time.clock(), error) || !open_window(error) ||
      !open_sound(time.clock(), error)) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }
  const int status = run_station(body, host, frames);
  const int log_status = finish_port_log();
  return status != 0 ? status : log_status;
}

bool LiveRun::open_outputs(const LiveClock& clock, std::string& error) {
  if (!options_.parport.empty()) {
    parport_ = PpdevPort::open(options_.parport, error);
    if (!parport_) return false;
    parport_->register_line_to_receive(line_);
    if (options_.guard != nullptr && !options_.guard->hold_parport(parport_->descriptor(), error)) {
      return false;
    }
  }
  if (!options_.port_log.empty()) {
    port_log_ = LivePortLog::open(options_.port_log, clock, error);
    if (!port_log_) return false;
    port_log_->record_line_to_receive(line_, options_.lpt_base);
  }
  if (options_.devices != nullptr) options_.devices->register_line_to_receive(line_);
  lock_memory(memory_not_locked_);
  return true;
}

bool LiveRun::open_window(std::string& error) {
  // Before SDL's video starts, so that SDL's own handlers pass on to these, and its
  // shutdown puts these back.
  catch_display_errors();
  {
    // Display libraries that find no display say so on stderr too.
    const StderrMuted muted;
    sdl_started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!sdl_started_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // With no display SDL falls back to drawing into memory, a window nobody sees;
  // only a user who asks for such a driver gets one.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    error = "cannot open a window: " +
            no_display_reason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    return false;
  }
  std::string reason;
  window_ = LiveWindow::open(reason);
  if (!window_) {
    error = "cannot open a window: " + reason;
    return false;
  }
  return true;
}

bool LiveRun::open_sound(const LiveClock& clock, std::string& error) {
  {
    // The sound libraries report a missing device at length on stderr; ours is the
    // one message about it.
    const StderrMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      speaker_ = SpeakerAudio::open(clock, error);
    } else {
      error = SDL_GetError();
    }
  }
  if (!speaker_)
    std::fprintf(stderr, "torvak: no sound device (%s): no side tone\n", error.c_str());
  error.clear();
  if (options_.devices == nullptr) return true;
  const StderrMuted muted;
  return options_.devices->open(clock, error);
}

int LiveRun::run_station(const ProgramBody& body, LiveHost& host, FrameExchange& frames) {
  // The printer port: one input device that drives the status register (the real port
  // or the simulated band); keying outputs follow the data latch.
  LptHub lpt;
  lpt.set_input(parport_ ? static_cast<LptDevice*>(parport_.get()) : options_.receiver);
  std::atomic<bool> realtime{false};
  AwakeWhileSending awake_while_sending(host, realtime);
  lpt.add_output(&awake_while_sending);
  if (speaker_) lpt.add_output(speaker_.get());
  PcConfig config;
  config.workdir = std::filesystem::current_path();
  config.file_view = options_.file_view;
  config.lpt_base = options_.lpt_base;
  Pc pc(host, config);
  host.attach(pc);
  pc.plug_lpt(&lpt);
  pc.set_speaker_sink(speaker_.get());
  if (options_.devices != nullptr) options_.devices->plug(lpt, pc);
  // With received audio, its waterfall beside the screen to tune by.
  std::unique_ptr<WaterfallPanel> waterfall;
  AudioDetector* detector =
      options_.devices != nullptr ? options_.devices->audio_detector() : nullptr;
  if (detector != nullptr) {
    waterfall = std::make_unique<WaterfallPanel>(*detector);
    window_->set_waterfall(waterfall.get());
  }
  // Everything the station draws this session, below or beside the screen.
  std::unique_ptr<HistoryStrip> history;
  BiosFont history_font;
  std::unique_ptr<HistoryView> history_view;
  if (options_.history != nullptr) {
    history = std::make_unique<HistoryStrip>();
    history_font.load(config.font_path);
    history_view = std::make_unique<HistoryView>(*history, history_font);
    window_->set_history(history_view.get());
  }
  if (port_log_) pc.set_port_observer(port_log_.get());

  SteadyGraceClock grace_clock;
  ProgramThread::Parts parts;
  parts.body = [this, &body, &pc, &host, &realtime] {
    realtime = tune_for_ticks();  // SCHED_FIFO when the user may have it
    say_realtime(realtime);
    body(pc, host);
  };
  parts.ask_to_stop = [&pc, &host] {
    pc.request_quit();
    host.wake();
  };
  parts.line_to_receive = [this] {
    line_.run();
    if (options_.devices != nullptr) options_.devices->release();
  };
  int status = 0;
  {
    ProgramThread runner(std::move(parts), grace_clock);
    program_ = &runner;
    in_progress_ = this;
    static const bool settle_registered = std::atexit(&LiveRun::settle_at_exit) == 0;
    (void)settle_registered;

    window_loop(host, runner, frames, waterfall.get(), history.get());
    in_progress_ = nullptr;
    program_ = nullptr;
    status = runner.status();
  }  // joins the program's thread
  pc.set_speaker_sink(nullptr);
  pc.set_port_observer(nullptr);
  if (waterfall) window_->set_waterfall(nullptr);
  if (history) window_->set_history(nullptr);
  return status;
}

void LiveRun::close_window() {
  speaker_.reset();
  window_.reset();
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

void LiveRun::window_loop(LiveHost& host, ProgramThread& program, FrameExchange& frames,
                          WaterfallPanel* waterfall, HistoryStrip* history) {
  LiveWindow& window = *window_;
  const SignalStack signal_stack;
  // Closing the window, a window destroyed by another client and the quit signals ask
  // the program to leave the clean way; the loop runs on until it has.
  KeyInput input;
  LiveView view(window, frames, std::filesystem::current_path());
  if (options_.devices != nullptr) {
    view.show_slant([devices = options_.devices] { return devices->slant_ppm(); });
  }
  if (waterfall != nullptr) {
    view.show_tone([waterfall]() -> std::optional<double> { return waterfall->tone_hz(); });
  }
  view.save_history(history);
  const reader::LiveReader* const reading =
      options_.devices != nullptr ? options_.devices->live_reader() : nullptr;
  uint64_t history_due_ms = 0;
  bool waterfall_changed = false;
  uint64_t waterfall_due_ms = 0;
  while (!program.ended()) {
    SDL_Event event;
    // Input wakes the loop; frames, waterfall rows and the program's end are looked
    // for at the view's pace.
    if (SDL_WaitEventTimeout(&event, view.wait_ms()) != 0) {
      do {
        if (event.type == SDL_QUIT) {
          program.request_stop();
        } else if (!view.handle(event) && !window.handle_mouse(event)) {
          post_input(event, input, host);
        }
      } while (SDL_PollEvent(&event) != 0);
    }
    if (display_lost()) program.request_stop();
    if (program.poll() == ProgramThread::State::abandoned) leave_now();
    // The waterfall is drawn whole each time: at a modest pace, however often it has a
    // new row.
    if (waterfall != nullptr && waterfall->update(SDL_GetTicks64())) waterfall_changed = true;
    if (waterfall_changed && SDL_GetTicks64() >= waterfall_due_ms) {
      window.show_waterfall();
      waterfall_changed = false;
      waterfall_due_ms = SDL_GetTicks64() + kPanelEveryMs;
    }
    if (history != nullptr && SDL_GetTicks64() >= history_due_ms) {
      history_due_ms = SDL_GetTicks64() + kHistoryEveryMs;
      if (options_.history->update(*history)) window.show_history();
    }
    if (reading != nullptr) {
      // The text line holds 8-pixel characters, less a margin.
      const int columns = std::max(0, window.layout().text_line.width / 8 - 1);
      window.set_text_line(read_text_line(reading->tuned_text(), static_cast<size_t>(columns)));
    }
    view.update();
  }
}

void LiveRun::leave_now() {
  finish_port_log();
  std::_Exit(1);
}

int LiveRun::finish_port_log() {
  if (!port_log_) return 0;
  std::string error;
  const bool complete = port_log_->finish(error);
  port_log_.reset();
  if (complete) return 0;
  std::fprintf(stderr, "torvak: the port log %s could not be written completely: %s\n",
               options_.port_log.c_str(), error.c_str());
  return 1;
}

// Keying a real transmitter is where late ticks matter: only then is it worth a word
// that the system would not give the ticks their priority or keep the memory resident.
void LiveRun::say_realtime(bool fifo_granted) const {
  if (options_.parport.empty()) return;
  if (fifo_granted && memory_not_locked_.empty()) return;
  std::string what = fifo_granted ? "" : "no real-time priority for the ticks";
  if (!memory_not_locked_.empty()) what += (what.empty() ? "" : ", ") + memory_not_locked_;
  std::fprintf(stderr,
               "torvak: %s: keying may be late by milliseconds while the computer is busy "
               "(see \"Real-time priority\" in the README)\n",
               what.c_str());
}

// The display library ends the process with exit() when it loses its window or its
// connection (a window destroyed by another client, a display that went away); the
// program is then still running, with the line possibly keyed and the settings unsaved.
// It is asked to leave the clean way and given the same grace as a closed window.
void LiveRun::settle_at_exit() {
  LiveRun* run = in_progress_.exchange(nullptr);
  if (run == nullptr || run->program_ == nullptr) return;
  run->program_->stop_and_wait();
  run->finish_port_log();
}

}  // namespace torvak
