// SPDX-License-Identifier: GPL-3.0-or-later
// The port log of a live run: every port write as "CYCLES PORT VALUE", as a headless
// run writes it, but stamped with the host's clock read at the moment of the write (not
// the tick's scheduled time, nor the emulated PC's time), so that it shows when the
// interface really saw each byte.
//
// Writes come on the program's thread, often inside the tick handler, which must not
// wait for a disk: each goes into a bounded lock-free ring, and a writer thread of the
// log's own takes the ring to the file several times a second. A ring that fills (a disk
// that stalls for longer than the ring holds, about 40 s of a transmitting station) loses
// the writes that do not fit; they are counted and finish() reports them.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/common/line_to_receive.h"
#include "host/live/live_clock.h"
#include "platform/pc.h"

namespace torvak {

class LivePortLog final : public PortObserver {
 public:
  static constexpr size_t kRingWrites = 1 << 16;
  static constexpr int64_t kDrainPeriodMs = 50;

  // Creates (or empties) `path`; nothing, with the reason in `error`, when it cannot.
  // The writer thread takes the ring to the file every `drain_period_ms`.
  static std::unique_ptr<LivePortLog> open(const std::string& path, const CycleClock& clock,
                                           std::string& error,
                                           int64_t drain_period_ms = kDrainPeriodMs);
  ~LivePortLog() override;
  LivePortLog(const LivePortLog&) = delete;
  LivePortLog& operator=(const LivePortLog&) = delete;

  // Program thread: no lock, no allocation, no system call but the clock.
  void port_written(int64_t cycles, uint16_t port, uint8_t value) override;

  // From any thread or a signal handler: the writes logged so far, then this one, at the
  // clock's time now. Used for the writes that the line to receive makes.
  void note_write(uint16_t port, uint8_t value);
  // Registers with `line` the note of its F9h on printer port `lpt_base` (none for 0),
  // until finish().
  void record_line_to_receive(LineToReceive& line, uint16_t lpt_base);

  // Stops the writer thread, writes what is left and closes the file. False, with the
  // reason in `error`, when the file does not hold every write.
  bool finish(std::string& error);

 private:
  struct Entry {
    int64_t cycles;
    uint16_t port;
    uint8_t value;
  };
  static constexpr size_t kTextBytes = 64 * 1024;

  LivePortLog(int fd, const CycleClock& clock, int64_t drain_period_ms);
  static void note_receive(void* self);
  void writer();
  // Takes the ring to the file; only while holding draining_.
  void drain();
  void write_out(const char* text, size_t length);
  bool try_take_drain();

  int fd_;
  const CycleClock& clock_;
  const int64_t drain_period_ms_;
  uint16_t receive_port_ = 0;
  LineToReceive* line_ = nullptr;

  // Producer: the program's thread; consumer: whoever holds draining_ (the writer
  // thread, or a note_write from another thread or a signal handler).
  std::unique_ptr<std::array<Entry, kRingWrites>> ring_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> lost_{0};
  std::atomic<bool> draining_{false};
  std::unique_ptr<char[]> text_;  // the drainer's
  std::atomic<int> write_errno_{0};

  std::mutex mutex_;
  std::condition_variable stop_asked_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace torvak
