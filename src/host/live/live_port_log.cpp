// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/live/live_port_log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/sim/port_record.h"
#include "platform/lpt_wiring.h"

namespace torvak {

namespace {

// How long a note waits for the writer thread to finish a drain before it writes its
// line anyway (the writer may be the thread that faulted, or stuck on a slow disk).
constexpr int kDrainWaitMs = 200;

}  // namespace

std::unique_ptr<LivePortLog> LivePortLog::open(const std::string& path, const CycleClock& clock,
                                               std::string& error, int64_t drain_period_ms) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write the port log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LivePortLog>(new LivePortLog(fd, clock, drain_period_ms));
}

LivePortLog::LivePortLog(int fd, const CycleClock& clock, int64_t drain_period_ms)
    : fd_(fd),
      clock_(clock),
      drain_period_ms_(drain_period_ms),
      ring_(std::make_unique<std::array<Entry, kRingWrites>>()),
      text_(new char[kTextBytes]) {
  thread_ = std::thread([this] { writer(); });
}

LivePortLog::~LivePortLog() {
  std::string unused;
  finish(unused);
}

void LivePortLog::port_written(int64_t /*cycles*/, uint16_t port, uint8_t value) {
  const int64_t now = clock_.now();
  const uint64_t at = written_.load(std::memory_order_relaxed);
  if (at - taken_.load(std::memory_order_acquire) == kRingWrites) {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  (*ring_)[at % kRingWrites] = Entry{now, port, value};
  written_.store(at + 1, std::memory_order_release);
}

void LivePortLog::writer() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    stop_asked_.wait_for(lock, std::chrono::milliseconds(drain_period_ms_),
                         [this] { return stopping_; });
    lock.unlock();
    if (try_take_drain()) {
      drain();
      draining_.store(false, std::memory_order_release);
    }
    lock.lock();
  }
}

bool LivePortLog::try_take_drain() { return !draining_.exchange(true, std::memory_order_acquire); }

void LivePortLog::drain() {
  uint64_t at = taken_.load(std::memory_order_relaxed);
  const uint64_t end = written_.load(std::memory_order_acquire);
  size_t used = 0;
  while (at != end) {
    const Entry entry = (*ring_)[at % kRingWrites];
    ++at;
    char line[kPortLineMax];
    const size_t length = format_port_write(line, entry.cycles, entry.port, entry.value);
    std::memcpy(text_.get() + used, line, length);
    used += length;
    if (kTextBytes - used < kPortLineMax || at == end) {
      // The slots are free once copied out; the file may be slower.
      taken_.store(at, std::memory_order_release);
      write_out(text_.get(), used);
      used = 0;
    }
  }
}

void LivePortLog::write_out(const char* text, size_t length) {
  if (fd_ < 0 || write_errno_.load(std::memory_order_relaxed) != 0) return;
  while (length > 0) {
    const ssize_t done = ::write(fd_, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      write_errno_.store(done < 0 ? errno : EIO, std::memory_order_relaxed);
      return;
    }
    text += done;
    length -= static_cast<size_t>(done);
  }
}

void LivePortLog::note_write(uint16_t port, uint8_t value) {
  // errno belongs to whatever a signal handler interrupted.
  const int saved_errno = errno;
  bool holding = try_take_drain();
  for (int waited = 0; !holding && waited < kDrainWaitMs; ++waited) {
    const timespec millisecond{0, 1'000'000};
    nanosleep(&millisecond, nullptr);
    holding = try_take_drain();
  }
  if (holding) drain();
  // Read after the drain: the program's thread may have logged writes meanwhile (a signal
  // is taken on any thread), and the note must not stand before them in time.
  const int64_t now = clock_.now();
  char line[kPortLineMax];
  write_out(line, format_port_write(line, now, port, value));
  if (holding) draining_.store(false, std::memory_order_release);
  errno = saved_errno;
}

void LivePortLog::note_receive(void* self) {
  auto* log = static_cast<LivePortLog*>(self);
  log->note_write(log->receive_port_, lpt_wiring::kReceiveByte);
}

void LivePortLog::record_line_to_receive(LineToReceive& line, uint16_t lpt_base) {
  if (lpt_base == 0) return;
  receive_port_ = lpt_base;
  line_ = &line;
  line.add(LineToReceive::Stage::record, &LivePortLog::note_receive, this);
}

bool LivePortLog::finish(std::string& error) {
  if (line_ != nullptr) line_->remove(this);
  line_ = nullptr;
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_asked_.notify_one();
    thread_.join();
  }
  if (fd_ < 0) return true;
  if (try_take_drain()) {
    drain();
    draining_.store(false, std::memory_order_release);
  }
  int failure = write_errno_.load();
  if (::close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  const uint64_t lost = lost_.load();
  if (failure != 0) {
    error = std::strerror(failure);
    return false;
  }
  if (lost != 0) {
    error = std::to_string(lost) + " writes lost: the disk did not keep up";
    return false;
  }
  return true;
}

}  // namespace torvak
