// SPDX-License-Identifier: GPL-3.0-or-later
// What must hold all through a station session, checked while it runs: at every idle of
// the program (a station-loop pass that found the keyboard empty, the start menu, the
// wait before transmitting), at every write to the printer port, and at every file call
// that opens, writes or closes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "program/program.h"

namespace torvak::sessions {

class SessionChecks final : public PortObserver, public FileObserver, public SpeakerSink {
 public:
  // `bios_vector`: vector 8 as the BIOS had it before the program ran.
  SessionChecks(Program& p, std::filesystem::path dir, InterruptVector bios_vector);
  ~SessionChecks() override;
  SessionChecks(const SessionChecks&) = delete;
  SessionChecks& operator=(const SessionChecks&) = delete;

  // The program idles, waiting for a key or a tick.
  void idle();
  // The program has returned to DOS.
  void after_run();
  // The host removed a file the program may have open: what it writes there from now
  // on never reaches a directory entry.
  void removed_by_host(const std::string& name);

  void port_written(int64_t cycles, uint16_t port, uint8_t value) override;
  void file_opened(int16_t handle, const char* name, const char* mode) override;
  void file_written(int16_t handle, std::string_view bytes, bool accepted) override;
  void file_closed(int16_t handle) override;
  void speaker_changed(int64_t cycles, bool sounding, uint32_t divisor) override;

  // What the session went through, to see that the checks met what they are for.
  struct Coverage {
    uint64_t receive = 0;  // passes checked in each mode
    uint64_t hell = 0;
    uint64_t cw = 0;
    uint64_t replay = 0;
    uint64_t tune = 0;
    uint64_t carrier = 0;
    uint64_t captured = 0;  // capture bytes the disk took
    uint64_t refused = 0;   // writes it refused
    uint64_t messages = 0;  // message files opened
    uint64_t replays = 0;   // replay files opened
    uint64_t late_ticks = 0;
    uint64_t dropped_ticks = 0;
    Coverage& operator+=(const Coverage& other);
  };
  const Coverage& coverage() const { return coverage_; }

  // The first failure of each check, with how often it failed again.
  std::vector<std::string> failures() const;
  uint64_t passes_checked() const { return passes_; }

 private:
  struct OpenFile {
    std::string name;  // upper case, as DOS sees it
    std::string mode;
    bool refused = false;  // a write to it failed
    int disk = -1;         // "ab": the checks' own descriptor of the file, for its size
  };
  // What a capture file must hold on disk.
  struct Expected {
    std::string bytes;
    bool followed = true;  // false once the host removed it while it was being written
  };

  struct Failure {
    std::string check;
    std::string what;
    uint64_t again;
  };
  void fail(const char* check, const std::string& what);
  void check_pass();
  void check_outside_station();
  void check_text_and_ring();
  void check_line_in_pass();
  void check_carrier_length();
  void check_status_rows();
  void check_capture_on_disk();
  void check_capture_byte(uint8_t byte);
  bool line_must_be_receive() const;
  std::string read_file(const std::string& name) const;
  std::string row_text(int row, int col, int len) const;

  Program& p_;
  std::filesystem::path dir_;
  InterruptVector bios_vector_;
  std::vector<Failure> failures_;
  uint64_t passes_ = 0;
  Coverage coverage_;
  bool station_entered_ = false;  // a station run has started
  bool sounding_ = false;
  bool carrier_ = false;            // the line shows the carrier keyed
  uint64_t carrier_from_tick_ = 0;  // ticks delivered when it was keyed
  int32_t carrier_dash_ticks_ = 0;  // the longest dash in force since
  int16_t tune_left_ = 0;           // tune_ticks at the pass before
  bool pixels_reported_ = false;

  std::map<int16_t, OpenFile> open_;
  std::map<std::string, Expected> captures_;
  std::string replay_source_;  // the replay file as it was opened last
  int capture_slot_ = -1;      // ring slot of the capture's last byte, -1 after a close
};

// Every count of a Coverage, in the order describe() names them.
inline constexpr uint64_t SessionChecks::Coverage::*kCoverageCounts[] = {
    &SessionChecks::Coverage::receive,    &SessionChecks::Coverage::hell,
    &SessionChecks::Coverage::cw,         &SessionChecks::Coverage::replay,
    &SessionChecks::Coverage::tune,       &SessionChecks::Coverage::carrier,
    &SessionChecks::Coverage::captured,   &SessionChecks::Coverage::refused,
    &SessionChecks::Coverage::messages,   &SessionChecks::Coverage::replays,
    &SessionChecks::Coverage::late_ticks, &SessionChecks::Coverage::dropped_ticks};

std::string describe(const SessionChecks::Coverage& c);

}  // namespace torvak::sessions
