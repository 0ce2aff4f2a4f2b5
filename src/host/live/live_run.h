// SPDX-License-Identifier: GPL-3.0-or-later
// A live run: the station in a window, on real time, as one unit.
//
// Threads: SDL's video and events stay on the main thread (SDL requires it); the program
// and its tick handler run on a thread of their own (ProgramThread); the port log has a
// writer thread, the side tone SDL's audio thread.
//
// Every way out leaves the line in receive, by the protocol a headless run follows too
// (host/common/program_thread.h, exit_signals.h): a closed window or a quit signal asks
// the program to leave the clean way and gives it five seconds; a program that does not
// stop in them, a fault, and a fatal signal put the line in receive through the one
// LineToReceive, into which every device that can key a transmitter registers its
// unkeying. When the display library ends the process itself (a lost window or display),
// the exit-time handler asks the program to stop the same way first. Whatever ends the
// process otherwise (SIGKILL), the keying guard (host/guard) releases the outputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/common/line_to_receive.h"
#include "platform/pc.h"

namespace torvak {

namespace reader {
class LiveReader;
}

class AudioDetector;
class FrameExchange;
class KeyingGuard;
class HistoryStrip;
class LiveClock;
class LiveHost;
class LivePortLog;
class LiveWindow;
class LptHub;
class PpdevPort;
class ProgramThread;
class SpeakerAudio;
class WaterfallPanel;

// What else a run plugs in beside the printer port's input (keying outputs, sound), made
// by its caller, so that the run needs to know none of them.
class LiveDevices {
 public:
  virtual ~LiveDevices() = default;
  // Once the host's clock runs and SDL's audio is up, before the program starts; false,
  // with the reason in `error`, when one cannot be had (the run ends with status 1).
  virtual bool open(const LiveClock& clock, std::string& error) = 0;
  // Into the printer port's hub, once the PC is there.
  virtual void plug(LptHub& hub, Pc& pc) = 0;
  // The audio detector's slant meter, for the window title: its steady reading in ppm,
  // or nothing (any thread).
  virtual std::optional<double> slant_ppm() const { return std::nullopt; }
  // The async-signal-safe unkeyings of the devices, for faults and fatal signals.
  virtual void register_line_to_receive(LineToReceive& line) = 0;
  // From an ordinary thread, when the program could not put the line in receive itself
  // (a fault, a program given up): what no signal handler can do (a rig's PTT). May wait
  // a little for the devices.
  virtual void release() = 0;
  // The detector on received audio (--rx-audio), once open; nullptr when there is none.
  // The window shows its waterfall and tunes it.
  virtual AudioDetector* audio_detector() { return nullptr; }
  // Whether an output follows the lines on the host's clock as the ticks write them
  // (serial lines, a rig's PTT), so that every tick must be taken on time rather than in
  // a batch. Asked before open().
  virtual bool needs_ticks_on_time() const { return false; }
  // What reads the received audio as text, once open; nullptr when nothing does. The
  // window shows the tuned signal's text under the waterfall.
  virtual const reader::LiveReader* live_reader() const { return nullptr; }
};

// Where the receive history's rows come from: the caller's, who takes what the station
// drew on the program's thread (LiveHost::watch_receive) and draws it into rows.
class HistoryFeed {
 public:
  virtual ~HistoryFeed() = default;
  // On the window's thread, at each turn of its loop: the rows drawn since into
  // `strip`; true when the strip changed.
  virtual bool update(HistoryStrip& strip) = 0;
};

struct LiveRunOptions {
  uint16_t lpt_base = 0x378;  // the printer port address the BIOS reports
  std::string parport;        // ppdev device; empty: `receiver` drives the port
  std::string port_log;       // empty: no port log
  // What drives the status register without a real port (the simulated band); nullptr:
  // nothing (it reads 7Fh, as an empty port does). Outlives the run.
  LptDevice* receiver = nullptr;
  // nullptr: none. Outlives the run.
  LiveDevices* devices = nullptr;
  // Takes the real port's descriptor once it is open; nullptr: no guard. Outlives the run.
  KeyingGuard* guard = nullptr;
  // The one DOS file the host shows in its own version (Torvak.ini under --mode);
  // nullptr: none. Outlives the run.
  FileView* file_view = nullptr;
  // The receive history's rows; nullptr: no history. Outlives the run.
  HistoryFeed* history = nullptr;
};

class LiveRun {
 public:
  // The station's program from start-up to its end, on the PC it is given; the host
  // takes the program's state for the window title (LiveHost::watch).
  using ProgramBody = std::function<void(Pc&, LiveHost&)>;

  explicit LiveRun(LiveRunOptions options);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Runs `body` to its end and returns the exit status: 0; 1 when the host cannot run
  // the station (no display, a port that cannot be had, a port log that cannot be
  // written), the program faulted or the port log is incomplete. A program that does
  // not stop within the grace ends the process with status 1.
  int run(const ProgramBody& body);

 private:
  // The stages of a run, in order; each false, with the reason in `error`, when the run
  // cannot go on. The real port and the port log, before a window opens:
  bool open_outputs(const LiveClock& clock, std::string& error);
  // SDL's video and the window.
  bool open_window(std::string& error);
  // The side tone (a missing sound device is only said) and the devices' sound.
  bool open_sound(const LiveClock& clock, std::string& error);
  // The PC, the program on its thread and the window's loop, to the program's end; the
  // program's status.
  int run_station(const ProgramBody& body, LiveHost& host, FrameExchange& frames);
  // The window's loop until the program has ended.
  void window_loop(LiveHost& host, ProgramThread& program, FrameExchange& frames,
                   WaterfallPanel* waterfall, HistoryStrip* history);
  void close_window();
  // Ends the process with status 1 (the program was given up).
  [[noreturn]] void leave_now();
  int finish_port_log();
  void say_realtime(bool fifo_granted) const;
  static void settle_at_exit();

  // The run whose program the exit-time handler must settle.
  static std::atomic<LiveRun*> in_progress_;

  LiveRunOptions options_;
  LineToReceive line_;
  std::unique_ptr<PpdevPort> parport_;
  std::unique_ptr<LivePortLog> port_log_;
  bool sdl_started_ = false;
  std::unique_ptr<LiveWindow> window_;
  std::unique_ptr<SpeakerAudio> speaker_;
  std::string memory_not_locked_;  // why, when it is not
  ProgramThread* program_ = nullptr;
};

}  // namespace torvak
