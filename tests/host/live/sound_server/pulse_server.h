// SPDX-License-Identifier: GPL-3.0-or-later
// A PulseAudio server of the test's own, started as rigctld is for the rig tests: its own
// runtime folder and socket, a receive sink and a transmit sink (null sinks at 48 kHz
// mono), and a capture source on the receive sink's monitor, since SDL lists no monitors.
// PULSE_SERVER names it for this process and the programs it starts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace torvak::test {

class PulseServer {
 public:
  // The devices as SDL names them (their descriptions), and the sinks' own names.
  static constexpr const char* kReceiveSource = "Torvak receive";
  static constexpr const char* kTransmitSink = "Torvak transmit";
  static constexpr const char* kReceiveSinkName = "torvak_rx";
  static constexpr const char* kTransmitSinkName = "torvak_tx";
  static constexpr int kRate = 48000;

  // Starts the server and waits until it takes connections (up to 20 s); throws with
  // the server's log when it cannot be started.
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Plays a sound file into the receive sink (paplay) and returns once it has been played.
  // False when paplay fails or takes longer than `limit`.
  bool play(const std::filesystem::path& file, std::chrono::seconds limit) const;

  // Records the transmit sink's monitor (parec) as raw 16-bit mono samples at kRate into
  // `raw` from now until stop_recording().
  void start_recording(const std::filesystem::path& raw);
  void stop_recording();

 private:
  void stop();

  std::filesystem::path dir_;
  pid_t server_ = -1;
  pid_t recorder_ = -1;
};

// Runs `argv` (argv[0] found on PATH) with standard output into `out` (empty: none),
// not waiting for it; it ends with the thread that started it.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& out = {});
// Waits for `pid` up to `limit`; its exit status, or -1 (then it is killed) when it did
// not end in time or ended by a signal.
int wait_for(pid_t pid, std::chrono::milliseconds limit);

}  // namespace torvak::test
