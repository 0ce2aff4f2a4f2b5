// A live run: the station in a window, on real time. SDL's video and events stay on
// this (main) thread; the program and its tick handler run on a thread of their own.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/options.h"
#include "host/audio/live_audio.h"
#include "host/common/lpt_hub.h"
#include "host/live/frame_exchange.h"
#include "host/live/live_host.h"
#include "host/live/live_input.h"
#include "host/live/live_window.h"
#include "host/live/ppdev_port.h"
#include "host/live/speaker_audio.h"
#include "host/rig/keying_outputs.h"
#include "host/sim/sim_band.h"
#include "platform/pc.h"
#include "program/program.h"
#include "shell/main_menu.h"

namespace torvak {

namespace {

constexpr Uint64 kRepaintMs = 500;
constexpr Uint64 kQuitGraceMs = 5000;
// How long a program that does not stop leaves the rig to release its PTT.
constexpr std::chrono::milliseconds kRigReleaseGrace{2000};

// SDL's subsystems for the length of the run.
struct SdlSession {
  ~SdlSession() { SDL_Quit(); }
};

// Sends stderr to /dev/null for its lifetime (no other thread runs meanwhile).
class StderrMuted {
 public:
  StderrMuted() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrMuted() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_;
};

// The program from start-up to its end, on its own thread. A fault it did not handle
// still leaves the line in receive before the thread ends.
void program_thread(Program& program, uint16_t lpt_base, std::atomic<bool>& done,
                    std::atomic<int>& status) {
  tune_for_ticks();  // SCHED_FIFO when the user may have it; silently not otherwise
  try {
    run_program(program);
  } catch (const HostQuit&) {
    // The program leaves by itself when asked to; nothing more to do.
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "torvak: %s\n", fault.what());
    status = 1;
  }
  if (status != 0 && lpt_base != 0) {
    program.pc.cli();
    program.pc.outb(lpt_base, 0xF9);
  }
  done = true;
}

// The program's thread is stuck where it never looks for a quit request (a busy wait
// in the tick handler): the transmitter must not stay keyed.
void abandon_program(PpdevPort* parport, KeyingOutputs& keying) {
  std::fputs("torvak: the program does not stop; line put in receive, leaving\n", stderr);
  if (parport != nullptr) parport->force_receive();
  keying.force_receive(kRigReleaseGrace);
}

// What a process exit in the middle of a run must settle. The display library ends the
// process with exit() when it loses its window or its connection (a window destroyed by
// another client, a display that went away); the program is then still running, with
// the line possibly keyed and the settings unsaved.
struct RunInProgress {
  Pc* pc;
  LiveHost* host;
  const std::atomic<bool>* done;
  PpdevPort* parport;
  KeyingOutputs* keying;
  std::thread::id runner;
};
std::atomic<RunInProgress*> run_in_progress{nullptr};

// At exit: the program is asked to leave the clean way and given the same grace as a
// closed window; the line is put in receive if it does not make it.
void settle_run_at_exit() {
  const RunInProgress* run = run_in_progress.exchange(nullptr);
  if (run == nullptr) return;
  if (std::this_thread::get_id() != run->runner) {
    run->pc->request_quit();
    run->host->wake();
    const Uint64 asked_at = SDL_GetTicks64();
    while (!*run->done && SDL_GetTicks64() - asked_at < kQuitGraceMs) SDL_Delay(10);
  }
  if (!*run->done) abandon_program(run->parport, *run->keying);
}

}  // namespace

int run_live(const HostOptions& options) {
  // The real port first: a port that cannot be had ends the run before a window opens.
  std::unique_ptr<PpdevPort> parport;
  if (!options.parport.empty()) {
    std::string error;
    parport = PpdevPort::open(options.parport, error);
    if (!parport) {
      std::fprintf(stderr, "torvak: %s\n", error.c_str());
      return 1;
    }
  }

  std::string keying_error;
  const std::unique_ptr<KeyingOutputs> keying =
      KeyingOutputs::open(options.keying, FollowPace::kRealTime, keying_error);
  if (!keying) {
    std::fprintf(stderr, "torvak: %s\n", keying_error.c_str());
    return 1;
  }

  bool video = false;
  {
    // Display libraries that find no display say so on stderr too.
    const StderrMuted muted;
    video = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!video) {
    std::fprintf(stderr, "torvak: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  SdlSession sdl;
  // With no display SDL falls back to drawing into memory, a window nobody sees;
  // only a user who asks for such a driver gets one.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    std::fputs("torvak: cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY not set)\n",
               stderr);
    return 1;
  }
  std::string error;
  const std::unique_ptr<LiveWindow> window = LiveWindow::open(error);
  if (!window) {
    std::fprintf(stderr, "torvak: cannot open a window: %s\n", error.c_str());
    return 1;
  }

  FrameExchange frames;
  LiveHost host(&frames);
  std::unique_ptr<SpeakerAudio> audio;
  {
    // The sound libraries report a missing device at length on stderr; ours is the
    // one message about it.
    const StderrMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      audio = SpeakerAudio::open(host.clock(), error);
    } else {
      error = SDL_GetError();
    }
  }
  if (!audio) std::fprintf(stderr, "torvak: no sound device (%s): no side tone\n", error.c_str());
  std::unique_ptr<LiveAudio> sound;
  {
    const StderrMuted muted;
    sound = LiveAudio::open(options.audio, host.clock(), error);
  }
  if (!sound) {
    std::fprintf(stderr, "torvak: %s\n", error.c_str());
    return 1;
  }

  const std::unique_ptr<SimBand> band = build_band(options);
  LptHub hub;
  hub.set_input(parport ? static_cast<LptDevice*>(parport.get()) : band.get());
  keying->plug_into(hub);
  PcConfig config;
  config.workdir = std::filesystem::current_path();
  config.lpt_base = options.lpt_base;
  Pc pc(host, config);
  host.attach(pc);
  sound->plug(hub, pc);  // --rx-audio: the detector in place of the band
  pc.plug_lpt(&hub);
  pc.set_speaker_sink(audio.get());
  const auto program = std::make_unique<Program>(pc);

  std::atomic<bool> done{false};
  std::atomic<int> status{0};
  std::thread runner(program_thread, std::ref(*program), options.lpt_base, std::ref(done),
                     std::ref(status));
  RunInProgress in_progress{&pc, &host, &done, parport.get(), keying.get(), runner.get_id()};
  run_in_progress = &in_progress;
  static const bool settle_registered = std::atexit(settle_run_at_exit) == 0;
  (void)settle_registered;

  // Closing the window, SIGINT and SIGTERM (SDL turns both into SDL_QUIT) ask the
  // program to leave the clean way; the loop runs on until it has.
  KeyInput input;
  Uint64 shown_at = 0;
  Uint64 quit_at = 0;
  while (!done) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 10) != 0) {
      do {
        if (event.type == SDL_QUIT) {
          pc.request_quit();
          host.wake();
          if (quit_at == 0) quit_at = SDL_GetTicks64();
        } else if (event.type == SDL_WINDOWEVENT &&
                   (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
          window->redraw();
        } else {
          post_input(event, input, host);
        }
      } while (SDL_PollEvent(&event) != 0);
    }
    if (quit_at != 0 && SDL_GetTicks64() - quit_at >= kQuitGraceMs) {
      abandon_program(parport.get(), *keying);
      std::_Exit(1);
    }
    if (const Frame* frame = frames.take()) {
      window->show(*frame);
      shown_at = SDL_GetTicks64();
    } else if (SDL_GetTicks64() - shown_at >= kRepaintMs) {
      // A still screen is shown again now and then, in case a window system lost a
      // present (as it may around a resize).
      window->redraw();
      shown_at = SDL_GetTicks64();
    }
  }
  runner.join();
  run_in_progress = nullptr;
  pc.set_speaker_sink(nullptr);
  return status;
}

}  // namespace torvak
