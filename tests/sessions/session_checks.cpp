// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/tick_timer.h"
#include "platform/timer_clock.h"
#include "session_files.h"

namespace torvak::sessions {

namespace {

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// Where two byte strings first differ, as text.
std::string difference(const std::string& disk, const std::string& written) {
  size_t at = 0;
  while (at < disk.size() && at < written.size() && disk[at] == written[at]) ++at;
  return std::to_string(disk.size()) + " bytes on disk, " + std::to_string(written.size()) +
         " written, first difference at byte " + std::to_string(at);
}

}  // namespace

SessionChecks::SessionChecks(Program& p, std::filesystem::path dir, InterruptVector bios_vector)
    : p_(p), dir_(std::move(dir)), bios_vector_(bios_vector) {}

SessionChecks::~SessionChecks() {
  for (const auto& [handle, file] : open_) {
    if (file.disk >= 0) ::close(file.disk);
  }
}

void SessionChecks::fail(const char* check, const std::string& what) {
  // The first failure of each check, with its time; later ones are only counted.
  const auto seen = std::find_if(failures_.begin(), failures_.end(),
                                 [check](const Failure& f) { return f.check == check; });
  if (seen != failures_.end()) {
    ++seen->again;
    return;
  }
  char when[32];
  std::snprintf(when, sizeof when, "%.4f s: ", static_cast<double>(p_.pc.now()) / kTimerInputHz);
  failures_.push_back(Failure{check, when + what, 0});
}

std::vector<std::string> SessionChecks::failures() const {
  std::vector<std::string> out;
  for (const Failure& f : failures_) {
    out.push_back(f.what +
                  (f.again > 0 ? " (and " + std::to_string(f.again) + " times more)" : ""));
  }
  return out;
}

std::string SessionChecks::read_file(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SessionChecks::row_text(int row, int col, int len) const {
  std::string text;
  for (int i = 0; i < len; ++i) text += static_cast<char>(p_.pc.char_at(row - 1, col - 1 + i));
  return text;
}

// ---- At every idle -----------------------------------------------------------------------

void SessionChecks::idle() {
  if (!pixels_reported_ && p_.pc.pixels_outside_mode() != 0) {
    pixels_reported_ = true;
    fail("pixels", std::to_string(p_.pc.pixels_outside_mode()) +
                       " pixel writes outside video mode " + hex(p_.pc.video_mode()));
  }
  if (p_.station.station_running == 0) {
    check_outside_station();
    return;
  }
  station_entered_ = true;
  check_text_and_ring();
  // The 100 ms standby before transmitting waits for ticks in the middle of a pass.
  if (p_.replay.replay_mode == 0 && p_.timer.wait_ticks != 0) return;
  check_pass();
}

void SessionChecks::check_text_and_ring() {
  const TxText& t = p_.text;
  const size_t length = strnlen(t.tx_text, sizeof t.tx_text);
  if (t.tx_len < 0 || t.tx_len > kTxCapacity || length != static_cast<size_t>(t.tx_len)) {
    fail("text", "transmit text of " + std::to_string(length) + " characters with tx_len " +
                     std::to_string(t.tx_len));
  }
  const SampleRing& r = p_.ring;
  if (r.ring_read < 0 || r.ring_read > 255 || r.ring_write < 0 || r.ring_write > 255) {
    fail("ring",
         "ring indices " + std::to_string(r.ring_read) + ", " + std::to_string(r.ring_write));
  }
}

void SessionChecks::check_pass() {
  ++passes_;
  Coverage& c = coverage_;
  ++(p_.replay.replay_mode != 0       ? c.replay
     : p_.tx.tx_mode == TxMode::kHell ? c.hell
     : p_.tx.tx_mode == TxMode::kCw   ? c.cw
                                      : c.receive);
  if (p_.tx.tune_ticks > 0) ++c.tune;
  if (p_.tx.key_down == 1) ++c.carrier;
  Pc& pc = p_.pc;
  if (!pc.interrupts_enabled()) fail("interrupts", "interrupts left disabled at the end of a pass");
  if (p_.timer.timer_installed != 1 || pc.vector8() != InterruptVector{&tick_handler, &p_}) {
    fail("vector", "station pass without the tick handler on vector 8");
  }
  const TickDivisor d = tick_divisor(p_.timing.tick_ms);
  const uint32_t divisor = static_cast<uint32_t>(d.high << 8 | d.low);
  if (pc.counter0_divisor() != (divisor == 0 ? 65536u : divisor)) {
    fail("divisor", "counter 0 at " + std::to_string(pc.counter0_divisor()) +
                        " in a station run, " + std::to_string(divisor) + " set");
  }
  check_line_in_pass();
  check_carrier_length();
  if (p_.station.status_dirty == 0) check_status_rows();

  // A write that failed closes the capture in the pass that met it.
  for (const auto& [handle, file] : open_) {
    if (file.refused) fail("refused", file.name + " still open after a write to it failed");
  }
  if (p_.capture.capture_open != 0) {
    const auto it = open_.find(p_.capture.capture_file);
    if (it == open_.end() || it->second.mode != "ab" ||
        it->second.name != dos_name(p_.capture.capture_name)) {
      fail("capture open", "capture_open without its file open for appending");
    }
  }
  if (p_.message.message_open != 0 && open_.count(p_.message.message_file) == 0) {
    fail("message open", "message_open without its file open");
  }
  check_capture_on_disk();
}

void SessionChecks::check_line_in_pass() {
  const uint8_t line = p_.pc.lpt_data();
  const TxState& tx = p_.tx;
  if (tx.tx_mode == TxMode::kReceive) {
    if (line != lpt_rx_byte) fail("line rx", "line " + hex(line) + " in receive");
    if (tx.tune_ticks != 0) fail("tune rx", "a tune running in receive");
    if (sounding_) fail("tone rx", "side tone sounding in receive");
    return;
  }
  if (line != lpt_standby_byte && line != lpt_carrier_byte)
    fail("line tx", "line " + hex(line) + " in transmit");
  if ((line == lpt_carrier_byte) != (tx.key_down == 1)) {
    fail("key_down", "line " + hex(line) + " with key_down " + std::to_string(tx.key_down));
  }
  if (sounding_ && tx.key_down != 1) fail("tone tx", "side tone sounding without carrier");
}

// No element keys the carrier for longer than the longest there is: a CW dash (at any
// speed in force since the carrier came on), a Hell glyph keyed throughout, twice over with
// double figures (86 symbols), or a tune (one second of ticks from its last F4: a tune
// started again goes on). Counted in ticks taken, as the transmitters count.
void SessionChecks::check_carrier_length() {
  const Timing& t = p_.timing;
  const int64_t tune = static_cast<int64_t>(1.0f + 1000.0f / t.tick_ms);
  const uint64_t ticks = p_.pc.tick_counts().delivered;
  const int16_t tune_left = p_.tx.tune_ticks;
  if (carrier_ && tune_left > tune_left_) {
    carrier_from_tick_ = ticks - static_cast<uint64_t>(std::max<int64_t>(0, tune - tune_left));
  }
  tune_left_ = tune_left;
  if (!carrier_) return;
  carrier_dash_ticks_ = std::max(carrier_dash_ticks_, t.cw_dash_ticks);
  const int64_t longest =
      std::max({static_cast<int64_t>(carrier_dash_ticks_), int64_t{86} * t.ticks_per_symbol, tune});
  const uint64_t on = ticks - carrier_from_tick_;
  if (on > static_cast<uint64_t>(longest + 2)) {
    fail("carrier", "carrier keyed for " + std::to_string(on) + " ticks, the longest element " +
                        std::to_string(longest));
  }
}

// The status rows are redrawn at the top of a pass, before its keyboard poll: what they
// show at the idle is the state.
void SessionChecks::check_status_rows() {
  const ScreenLayout& l = p_.layout;
  static constexpr const char* kModes[] = {"RX", "TX", "CW"};
  const std::string mode =
      p_.replay.replay_mode != 0 ? "RP" : kModes[static_cast<int>(p_.tx.tx_mode)];
  if (row_text(l.text_row, 3, 2) != mode) {
    fail("mode shown", "status shows " + row_text(l.text_row, 3, 2) + " in mode " + mode);
  }
  std::string indicator = "  ";
  if (p_.capture.capture_open != 0) indicator = std::string("S") + p_.capture.capture_name[6];
  if (row_text(l.keys2_row, 76, 2) != indicator) {
    fail("indicator", "capture indicator \"" + row_text(l.keys2_row, 76, 2) + "\" where \"" +
                          indicator + "\" is the state");
  }
}

void SessionChecks::check_capture_on_disk() {
  for (const auto& [handle, file] : open_) {
    if (file.mode != "ab") continue;
    const Expected& e = captures_[file.name];
    if (!e.followed) continue;
    struct stat info {};
    if (file.disk < 0 || ::fstat(file.disk, &info) != 0 ||
        static_cast<size_t>(info.st_size) != e.bytes.size()) {
      fail("capture disk", file.name + ": " + std::to_string(e.bytes.size()) + " bytes written, " +
                               std::to_string(info.st_size) + " on disk at the end of the pass");
    }
  }
}

void SessionChecks::check_outside_station() {
  Pc& pc = p_.pc;
  if (station_entered_) {
    if (p_.timer.timer_installed != 0 || pc.vector8() != bios_vector_) {
      fail("menu vector", "tick handler still on vector 8 after the station run");
    }
    if (pc.counter0_divisor() != 65536) {
      fail("menu divisor",
           "counter 0 left at " + std::to_string(pc.counter0_divisor()) + " after the station run");
    }
    if (pc.lpt_data() != lpt_rx_byte)
      fail("menu line", "line " + hex(pc.lpt_data()) + " after the station run");
  }
  if (sounding_) fail("menu tone", "side tone sounding outside a station run");
  if (p_.capture.capture_open != 0 || p_.message.message_open != 0) {
    fail("menu flags", "capture or message file still marked open outside a station run");
  }
  for (const auto& [handle, file] : open_) {
    fail("menu files", file.name + " (" + file.mode + ") still open outside a station run");
  }
}

void SessionChecks::after_run() { check_outside_station(); }

// ---- The printer port ------------------------------------------------------------------

bool SessionChecks::line_must_be_receive() const {
  return p_.station.station_running == 0 || p_.replay.replay_mode != 0 ||
         (p_.tx.tx_mode == TxMode::kReceive && p_.tx.requested_mode == TxMode::kReceive);
}

void SessionChecks::port_written(int64_t, uint16_t port, uint8_t value) {
  if (p_.station.station_running != 0) station_entered_ = true;
  if (port != p_.shell.lpt_base || port == 0) return;
  // D7 is taken low for a converter measurement and keys nothing.
  const bool measuring = (value & 0x80) == 0;
  const auto lines = static_cast<uint8_t>(value | 0x80);
  const bool carrier = lines == lpt_carrier_byte;
  if (carrier && !carrier_) {
    carrier_from_tick_ = p_.pc.tick_counts().delivered;
    carrier_dash_ticks_ = p_.timing.cw_dash_ticks;
  }
  carrier_ = carrier;
  if (line_must_be_receive()) {
    const bool converter = p_.settings.detector == Detector::kConverter;
    if (lines != lpt_rx_byte || (measuring && !converter)) {
      fail("write rx", "line set to " + hex(value) + " in receive");
    }
    return;
  }
  if (lines != lpt_rx_byte && lines != lpt_standby_byte && lines != lpt_carrier_byte) {
    fail("write tx", "line set to " + hex(value) + " in transmit");
  }
}

void SessionChecks::speaker_changed(int64_t, bool sounding, uint32_t) { sounding_ = sounding; }

// ---- Files -------------------------------------------------------------------------------

void SessionChecks::file_opened(int16_t handle, const char* name, const char* mode) {
  if (handle < 0) return;
  if (open_.count(handle) != 0)
    fail("handles", "handle " + std::to_string(handle) + " given out twice");
  OpenFile file{dos_name(name), mode};
  if (file.mode == "ab") {
    const std::string disk = read_file(file.name);
    const auto known = captures_.find(file.name);
    if (known != captures_.end() && known->second.followed && known->second.bytes != disk) {
      fail("capture reopened", file.name + " reopened: " + difference(disk, known->second.bytes));
    }
    captures_[file.name] = Expected{disk, true};
    file.disk = ::open((dir_ / file.name).c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (file.mode == "rb" && file.name == dos_name(p_.replay.replay_name)) {
    replay_source_ = read_file(file.name);
    ++coverage_.replays;
  }
  if (file.mode == "rt" && file.name == dos_name(p_.message.message_name)) ++coverage_.messages;
  open_[handle] = std::move(file);
}

void SessionChecks::file_written(int16_t handle, std::string_view bytes, bool accepted) {
  const auto it = open_.find(handle);
  if (it == open_.end() || it->second.mode != "ab") return;
  OpenFile& file = it->second;
  if (file.refused) fail("written again", file.name + " written again after a write to it failed");
  if (!accepted) {
    file.refused = true;
    ++coverage_.refused;
    return;
  }
  coverage_.captured += bytes.size();
  Expected& e = captures_[file.name];
  if (e.followed) e.bytes += bytes;
  if (handle == p_.capture.capture_file && bytes.size() == 1) {
    check_capture_byte(static_cast<uint8_t>(bytes[0]));
  }
}

// A captured byte is the sample being drawn: in a station run the ring's sample less
// ad_offset, held to 0..255, every one of them while the capture is open; in a replay the
// byte just read from the replay file.
void SessionChecks::check_capture_byte(uint8_t byte) {
  if (p_.replay.replay_mode == 0) {
    const int slot = p_.ring.ring_read & 0xFF;
    const int level = std::clamp(p_.ring.sample_ring[slot] - p_.settings.ad_offset, 0, 255);
    if (byte != level) {
      fail("capture byte", "captured " + std::to_string(byte) + " where the sample drawn is " +
                               std::to_string(level));
    }
    if (capture_slot_ >= 0 && slot != ((capture_slot_ + 1) & 0xFF)) {
      fail("capture gap", "samples drawn while capturing are missing from the capture (ring slot " +
                              std::to_string(capture_slot_) + " then " + std::to_string(slot) +
                              ")");
    }
    capture_slot_ = slot;
    return;
  }
  if (dos_name(p_.capture.capture_name) == dos_name(p_.replay.replay_name)) return;
  const uint32_t pos = p_.replay.replay_pos;
  if (pos >= 1 && pos <= replay_source_.size() &&
      byte != static_cast<uint8_t>(replay_source_[pos - 1])) {
    fail("replay byte", "captured " + std::to_string(byte) + " from replay byte " +
                            std::to_string(pos - 1) + " which is " +
                            std::to_string(static_cast<uint8_t>(replay_source_[pos - 1])));
  }
}

void SessionChecks::file_closed(int16_t handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return;
  if (it->second.mode == "ab") {
    capture_slot_ = -1;
    const Expected& e = captures_[it->second.name];
    if (e.followed) {
      const std::string disk = read_file(it->second.name);
      if (disk != e.bytes)
        fail("capture closed", it->second.name + " closed: " + difference(disk, e.bytes));
    }
  }
  if (it->second.disk >= 0) ::close(it->second.disk);
  open_.erase(it);
}

void SessionChecks::removed_by_host(const std::string& name) {
  const auto it = captures_.find(dos_name(name));
  if (it == captures_.end()) return;
  it->second.followed = false;
}

SessionChecks::Coverage& SessionChecks::Coverage::operator+=(const Coverage& other) {
  for (const auto count : kCoverageCounts) this->*count += other.*count;
  return *this;
}

std::string describe(const SessionChecks::Coverage& c) {
  const auto n = [](uint64_t value) { return std::to_string(value); };
  return "passes in receive " + n(c.receive) + ", Hell " + n(c.hell) + ", CW " + n(c.cw) +
         ", replay " + n(c.replay) + ", tune " + n(c.tune) + ", with the carrier keyed " +
         n(c.carrier) + "; " + n(c.captured) + " bytes captured, " + n(c.refused) +
         " writes refused; " + n(c.messages) + " message and " + n(c.replays) +
         " replay files opened; " + n(c.late_ticks) + " ticks late, " + n(c.dropped_ticks) +
         " dropped";
}

}  // namespace torvak::sessions
