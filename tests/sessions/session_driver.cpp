// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_driver.h"

#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/formats/key_names.h"
#include "session_files.h"

namespace torvak::sessions {

namespace {

// Names typed at the replay prompt: replay files, one in lower case, the captures, a missing
// one, names that would leave the directory, none at all, files of other kinds, and one too
// long for the field.
const char* const kReplayNames[] = {"R1.HRX",
                                    "R2.HRX",
                                    "R3.HRX",
                                    "r1.hrx",
                                    "HELLRX1.HRX",
                                    "HELLRX2.HRX",
                                    "NOFILE.HRX",
                                    "../R1.HRX",
                                    "A/B",
                                    "",
                                    "HELLMSG1.TXT",
                                    "TORVAK.INI",
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

// What a burst of keys in a station run is made of: every key the station reacts to, and
// some it does not.
const char* const kStormKeys[] = {
    "F1",    "F2",    "F3",    "F4",        "F5",    "F6",        "F7",
    "F8",    "F9",    "F10",   "F11",       "F12",   "HOME",      "UP",
    "DOWN",  "PGUP",  "PGDN",  "BACKSPACE", "DEL",   "ALT+0",     "ALT+1",
    "ALT+5", "ALT+9", "ALT+A", "ALT+O",     "ALT+U", "TAB",       "LEFT",
    "RIGHT", "END",   "INS",   "ENTER",     "SPACE", "SHIFT+TAB", "ALT+BACKSPACE",
    "A",     "b",     "7",     "?",         "ALT+X", "e",         "T"};

}  // namespace

class RunDriver::Steps {
 public:
  Steps(int run, const RunPlan& plan, Random& random, std::string& log, SessionHost& host, Pc& pc,
        Program& p, SimRadio& radio, SimBand* band, SessionChecks& checks,
        const std::filesystem::path& dir)
      : run_(run),
        plan_(plan),
        random_(random),
        log_(log),
        host_(host),
        pc_(pc),
        p_(p),
        radio_(radio),
        band_(band),
        checks_(checks),
        dir_(dir) {}

  void start() {
    next_step(0.5);
    if (plan_.disk_limit_at_s >= 0) {
      host_.sim.at(cycles(plan_.disk_limit_at_s), [this](Pc& pc) {
        note("disk takes " + std::to_string(plan_.disk_limit_bytes) + " more bytes");
        pc.set_disk_free(plan_.disk_limit_bytes);
        disk_limited_ = true;
      });
    }
    if (plan_.disk_freed_at_s >= 0) {
      host_.sim.at(cycles(plan_.disk_freed_at_s), [this](Pc& pc) {
        note("disk space freed");
        pc.set_disk_free(-1);
        disk_limited_ = false;
      });
    }
    for (const auto& [at, length] : plan_.stalls) {
      const double stall = length;
      host_.sim.at(cycles(at), [this, stall](Pc&) { note(format("host stalls %.3f s", stall)); });
      host_.sim.stall_at(cycles(at), cycles(length));
    }
    // A watchdog on virtual time: long after the run should have ended, it hangs.
    host_.time_limit = cycles(plan_.length_s + 150.0);
  }

  bool disk_limited() const { return disk_limited_; }

 private:
  enum class Place { kStation, kReplay, kMenu, kReplayPrompt, kNotFound, kHelp, kStarting };

  double now() const { return seconds(host_.sim.now()); }

  void note(const std::string& what) { note(now(), what); }
  void note(double t, const std::string& what) {
    char when[48];
    std::snprintf(when, sizeof when, "  run %d %9.3f s  ", run_, t);
    log_ += when + what + "\n";
  }

  void next_step(double t) {
    host_.sim.at(cycles(t), [this](Pc&) { step(); });
  }

  std::string row(int r, int c, int len) const {
    std::string text;
    for (int i = 0; i < len; ++i) text += static_cast<char>(pc_.char_at(r - 1, c - 1 + i));
    return text;
  }

  Place where() {
    if (p_.station.station_running != 0) {
      return p_.replay.replay_mode != 0 ? Place::kReplay : Place::kStation;
    }
    if (pc_.graphics_mode()) return Place::kStarting;
    if (row(14, 4, 13) == "1. START HELL") {
      menu_seen_ = true;
      return Place::kMenu;
    }
    if (row(2, 25, 22) == "REPLAY SAVED HELL DATA") {
      return row(18, 3, 16) == "CANNOT FIND FILE" ? Place::kNotFound : Place::kReplayPrompt;
    }
    return menu_seen_ ? Place::kHelp : Place::kStarting;
  }

  // Keys by name from `t`, `gap` apart; returns the time after the last.
  double keys(double t, const std::vector<std::string>& names, double gap = 0.05) {
    const double from = t;
    std::string shown;
    for (const std::string& name : names) {
      const auto key = key_by_name(name);
      if (!key) continue;
      host_.sim.key_at(cycles(t), key->character, key->scan_code);
      t += gap;
      shown += " " + name;
    }
    note(from, "key" + shown + (names.size() > 1 && gap > 0 ? format(" (%.3f s apart)", gap) : ""));
    return t;
  }

  double type(double t, const std::string& text, double gap) {
    note(t, "type \"" + text + format("\" (%.3f s apart)", gap));
    for (const KeyStroke& k : keys_for_text(text)) {
      host_.sim.key_at(cycles(t), k.character, k.scan_code);
      t += gap;
    }
    return t;
  }

  // Far more keys at once than the BIOS buffer's fifteen.
  void storm(bool may_escape) {
    const int64_t count = random_.between(16, 90);
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) {
      if (may_escape && random_.chance(0.02)) {
        names.emplace_back("ESC");
      } else {
        names.emplace_back(kStormKeys[random_.between(0, std::size(kStormKeys) - 1)]);
      }
    }
    note("storm of " + std::to_string(count) + " keys at once:");
    keys(now(), names, 0.0);
  }

  void band_event() {
    const int64_t at = host_.sim.now();
    if (band_ != nullptr && random_.chance(0.1)) {
      const bool on = random_.chance(0.6);
      band_->set_on(at, on);
      note(on ? "radio band on" : "radio band off");
      return;
    }
    switch (random_.weighted({4, 2, 1, 1})) {
      case 0: {
        HellSignal signal;
        signal.level = random_.real(0.2, 1.0);
        signal.speed_error_ppm = static_cast<int32_t>(random_.between(-400, 400));
        if (random_.chance(0.5)) {
          signal.fade_depth = random_.real(0.0, 0.8);
          signal.fade_period_cycles = cycles(random_.real(1.0, 12.0));
          signal.fade_phase = random_.real(0.0, 6.28);
        }
        // One draw a statement: the order of a call's arguments or of +'s operands is the
        // compiler's, and a seed must give the same session from every compiler.
        std::string text = random_.pick<const char*>({"CQ CQ DE ", "QRZ? DE ", "TEST ", ""});
        text += random_typing(random_, 5) + " ";
        const auto words = static_cast<int>(random_.between(0, 40));
        text += random_typing(random_, words) + " K";
        radio_.send_hell(at, signal, utf8_to_cp437(text));
        note(format("radio hell %.2f", signal.level) +
             format(" (%+.0f ppm, ", signal.speed_error_ppm) +
             format("fading %.2f) ", signal.fade_depth) + text);
        break;
      }
      case 1: {
        const double level = random_.chance(0.3) ? 0.0 : random_.real(0.0, 0.6);
        radio_.set_noise(at, level);
        note(format("radio noise %.2f", level));
        break;
      }
      case 2: {
        const double level = random_.chance(0.5) ? 0.0 : random_.real(0.0, 1.0);
        radio_.set_level(at, level);
        note(format("radio level %.2f", level));
        break;
      }
      default: {
        const double level = random_.real(0.0, 1.0);
        radio_.set_own(at, level);
        note(format("radio own %.2f", level));
        break;
      }
    }
  }

  // The faults that wait for their moment: a message being sent, a replay running.
  void faults_due(Place place) {
    const double t = now();
    if (!message_vanished_ && plan_.message_vanish_from_s >= 0 &&
        t >= plan_.message_vanish_from_s && p_.message.message_open != 0) {
      message_vanished_ = true;
      const std::string name = p_.message.message_name;
      std::error_code ignored;
      if (plan_.vanish_by_delete) {
        std::filesystem::remove(dir_ / name, ignored);
        note(name + " deleted while it is being sent");
      } else {
        const auto size = std::filesystem::file_size(dir_ / name, ignored);
        const auto cut =
            ignored ? 0 : static_cast<uintmax_t>(random_.between(0, static_cast<int64_t>(size)));
        std::filesystem::resize_file(dir_ / name, cut, ignored);
        note(name + " cut to " + std::to_string(cut) + " bytes while it is being sent");
      }
    }
    if (!replay_deleted_ && plan_.replay_delete_from_s >= 0 && t >= plan_.replay_delete_from_s &&
        place == Place::kReplay) {
      replay_deleted_ = true;
      const std::string name = dos_name(p_.replay.replay_name);
      std::error_code ignored;
      std::vector<std::filesystem::path> found;  // every spelling of the name
      for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
        if (dos_name(entry.path().filename().string()) == name) found.push_back(entry.path());
      }
      for (const std::filesystem::path& path : found) {
        std::filesystem::remove(path, ignored);
        checks_.removed_by_host(path.filename().string());
        note(path.filename().string() + " deleted during its replay");
      }
    }
  }

  void step() {
    const double t = now();
    const Place place = where();
    faults_due(place);
    // A run on the fastest ticks makes up to 30,000 passes a second: it ends early rather
    // than take minutes of wall time.
    if (!ending_ && (t >= plan_.length_s || checks_.passes_checked() >= kPassesPerRunMax)) {
      ending_ = true;
      ending_from_ = t;
      if (t < plan_.length_s)
        note(std::to_string(kPassesPerRunMax) + " passes: the run ends early");
      if (plan_.exit_disk_bytes >= 0) {
        note("disk takes " + std::to_string(plan_.exit_disk_bytes) + " more bytes");
        pc_.set_disk_free(plan_.exit_disk_bytes);
        disk_limited_ = true;
      }
      if (plan_.host_quits) {
        note("the host asks the program to stop");
        host_.sim.quit_at(host_.sim.now());
        return;
      }
    }
    if (ending_ && t > ending_from_ + 30.0) {
      note("still running 30 s after the end: the host asks the program to stop");
      host_.sim.quit_at(host_.sim.now());
      return;
    }
    if (pc_.keys_pending()) {  // the keys sent before are not all taken yet
      next_step(t + 0.2);
      return;
    }
    double after = t;
    switch (place) {
      case Place::kStation:
        after = ending_ || t >= phase_end_ ? keys(t, {"ESC"}) : station_event(t);
        break;
      case Place::kReplay:
        after = ending_ || t >= phase_end_ ? keys(t, {"ESC"}) : replay_event(t);
        break;
      case Place::kMenu:
        after = ending_ ? keys(t, {"4", "ENTER"}) : menu_choice(t);
        break;
      case Place::kReplayPrompt:
        after = random_.chance(0.2) ? keys(t, {"ESC"}) : replay_name(t);
        break;
      case Place::kNotFound:
      case Place::kHelp:
        after = keys(t, {random_.pick<const char*>({"SPACE", "ESC", "ENTER", "F1", "x"})});
        break;
      case Place::kStarting:
        after = t + 0.3;
        break;
    }
    const double pause = random_.chance(0.1) ? random_.real(3.0, 20.0) : random_.real(0.05, 2.5);
    next_step(after + pause);
  }

  double menu_choice(double t) {
    switch (random_.weighted({45, 30, 10, 6, 2, 2})) {
      case 0:
        phase_end_ = t + random_.real(5.0, 80.0);
        return keys(t, {"1", "ENTER"});
      case 1:
        phase_end_ = t + random_.real(3.0, 50.0);
        return replay_name(keys(t, {"2", "ENTER"}) + 0.3);
      case 2: {
        double after = keys(t, {"3", "ENTER"});
        for (int i = 0; i < 3; ++i) {
          after += random_.real(0.3, 3.0);
          after = keys(after, {random_.pick<const char*>({"SPACE", "ESC", "ENTER", "a", "F5"})});
        }
        return after;
      }
      case 3:
        return keys(t, random_.pick<std::vector<std::string>>({{"ENTER"},
                                                               {"9", "ENTER"},
                                                               {"+", "ENTER"},
                                                               {"1", "BACKSPACE", "ENTER"},
                                                               {"5", "ENTER"},
                                                               {"ESC"},
                                                               {"F1"},
                                                               {".", "ENTER"},
                                                               {"0", "ENTER"}}));
      case 4:
        ending_ = true;  // the user ends the program early
        ending_from_ = t;
        return keys(t, {"4", "ENTER"});
      default: {
        // Keys faster than the menus take them: items, names, ESC, and on into whatever
        // they lead to.
        std::vector<std::string> names;
        for (int64_t i = random_.between(16, 60); i > 0; --i) {
          names.emplace_back(
              random_.pick<const char*>({"1", "2", "3", "ENTER", "ENTER", "ESC", "BACKSPACE", "R",
                                         "1", ".", "H", "X", "F2", "F11", "SPACE", "/"}));
        }
        phase_end_ = t + random_.real(3.0, 30.0);
        note("storm of " + std::to_string(names.size()) + " keys at once:");
        return keys(t, names, 0.0);
      }
    }
  }

  // One key 1 to `most` times, up to `gap_most` seconds apart.
  double repeated(double t, const char* name, int64_t most, double gap_most) {
    const auto count = static_cast<size_t>(random_.between(1, most));
    const double gap = random_.real(0.0, gap_most);
    return keys(t, std::vector<std::string>(count, name), gap);
  }

  double replay_name(double t) {
    const std::string name = kReplayNames[random_.between(0, std::size(kReplayNames) - 1)];
    const double after = type(t, name, 0.03);
    return keys(after, {"ENTER"});
  }

  double station_event(double t) {
    switch (random_.weighted({25, 8, 3, 16, 4, 10, 6, 5, 3, 8, 3, plan_.storm_weight, 6, 8})) {
      case 0: {
        const auto length = static_cast<int>(random_.between(1, 20));
        const std::string text = random_typing(random_, length);
        return type(t, text, random_.real(0.02, 0.4));
      }
      case 1:
        return repeated(t, random_.chance(0.5) ? "BACKSPACE" : "DEL", 12, 0.3);
      case 2:
        return keys(t, {"HOME"});
      case 3:
        if (random_.chance(0.3)) {  // switching on before the last switch has settled
          std::vector<std::string> names;
          for (int64_t i = random_.between(2, 5); i > 0; --i) {
            names.emplace_back(random_.pick<const char*>({"F2", "F3", "F1", "F4"}));
          }
          return keys(t, names, random_.real(0.02, 0.6));
        }
        return keys(t, {random_.pick<const char*>({"F2", "F2", "F3", "F3", "F1"})});
      case 4:
        return keys(t, {"F4"});
      case 5:
        return keys(t, {random_.pick<const char*>({"F5", "F6", "F7", "F8", "F9", "F10"})});
      case 6:
        return keys(t, {random_.pick<const char*>({"F11", "F12"})});
      case 7:
        return repeated(t, random_.chance(0.5) ? "UP" : "DOWN", 25, 0.2);
      case 8:
        return keys(t, {random_.pick<const char*>({"PGUP", "PGDN"})});
      case 9:
        return keys(t, {"ALT+" + std::to_string(random_.between(0, 9))});
      case 10:
        return keys(t,
                    {random_.pick<const char*>({"TAB", "LEFT", "RIGHT", "END", "INS", "ALT+X",
                                                "SHIFT+TAB", "ALT+BACKSPACE", "ENTER", "ALT+A"})});
      case 11:
        storm(random_.chance(0.3));
        return t;
      case 12:
        band_event();
        return t;
      default:
        return t + random_.real(1.0, 10.0);
    }
  }

  double replay_event(double t) {
    switch (random_.weighted({20, 10, 8, 3, 5, plan_.storm_weight, 10})) {
      case 0:
        return keys(t, {random_.pick<const char*>({"F1", "F2", "F3", "F4"})});
      case 1:
        return keys(t, {random_.pick<const char*>({"F7", "F8", "F9"})});
      case 2:
        return keys(t, {random_.pick<const char*>({"F11", "F12"})});
      case 3:
        return keys(t, {random_.pick<const char*>({"UP", "DOWN"})});
      case 4:
        return type(t, random_typing(random_, 5), 0.05);
      case 5:
        storm(random_.chance(0.3));
        return t;
      default:
        return t + random_.real(1.0, 10.0);
    }
  }

  int run_;
  const RunPlan& plan_;
  Random& random_;
  std::string& log_;
  SessionHost& host_;
  Pc& pc_;
  Program& p_;
  SimRadio& radio_;
  SimBand* band_;  // nullptr: the radio alone
  SessionChecks& checks_;
  std::filesystem::path dir_;

  bool menu_seen_ = false;
  bool ending_ = false;
  double ending_from_ = 0.0;
  double phase_end_ = 0.0;
  bool disk_limited_ = false;
  bool message_vanished_ = false;
  bool replay_deleted_ = false;
};

RunDriver::RunDriver(int run, const RunPlan& plan, Random& random, std::string& log,
                     SessionHost& host, Pc& pc, Program& p, SimRadio& radio, SimBand* band,
                     SessionChecks& checks, const std::filesystem::path& dir)
    : steps_(
          std::make_unique<Steps>(run, plan, random, log, host, pc, p, radio, band, checks, dir)) {}
RunDriver::~RunDriver() = default;
void RunDriver::start() { steps_->start(); }
bool RunDriver::disk_limited() const { return steps_->disk_limited(); }

}  // namespace torvak::sessions
