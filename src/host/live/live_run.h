// A live run: the station in a window, on real time, as one unit.
//
// Threads: SDL's video and events stay on the main thread (SDL requires it); the program
// and its tick handler run on a thread of their own (ProgramThread); the port log has a
// writer thread, the side tone SDL's audio thread.
//
// Every way out leaves the line in receive: a closed window or a quit signal asks the
// program to leave the clean way and gives it five seconds; a program that does not stop
// in them, a fault, and a fatal signal put the line in receive through the one
// LineToReceive, into which every device that can key a transmitter registers its
// unkeying. When the display library ends the process itself (a lost window or display),
// the exit-time handler asks the program to stop the same way first.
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

class AudioDetector;
class LiveClock;
class LiveHost;
class LivePortLog;
class LptHub;
class PpdevPort;
class ProgramThread;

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
  // The one DOS file the host shows in its own version (Torvak.ini under --mode);
  // nullptr: none. Outlives the run.
  FileView* file_view = nullptr;
};

class LiveRun {
 public:
  // The program from start-up to its end, on the PC it is given; the host takes the
  // program's state for the window title (LiveHost::watch).
  using Program = std::function<void(Pc&, LiveHost&)>;

  explicit LiveRun(LiveRunOptions options);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Runs `program` to its end and returns the exit status: 0; 1 when the host cannot
  // run the station (no display, a port that cannot be had, a port log that cannot be
  // written), the program faulted or the port log is incomplete. A program that does
  // not stop within the grace ends the process with status 1.
  int run(const Program& program);

 private:
  // The window's loop until the program has ended.
  void window_loop(class LiveHost& host, ProgramThread& program, class LiveWindow& window,
                   class FrameExchange& frames, class WaterfallPanel* waterfall);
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
  std::string memory_not_locked_;  // why, when it is not
  ProgramThread* program_ = nullptr;
};

}  // namespace torvak
