// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: the host's queue of keystrokes and the BIOS type-ahead buffer.
//
// The BIOS buffer is a ring of 16 (character, scan code) words of which 15 can be
// used; keys move into it from the host's queue as it has room, as if typed then.
// An extended key has character 0; the unechoed read returns 0 and then its scan code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace torvak {

class Keyboard {
 public:
  static constexpr int kBufferKeys = 15;

  void push(uint8_t character, uint8_t scan_code) { host_queue_.push_back({character, scan_code}); }
  // Moves keys from the host's queue into the BIOS buffer while it has room.
  void fill();
  // A byte is waiting for the unechoed read (a key, or the second half of one).
  bool waiting() const { return second_byte_pending_ || head_ != tail_; }
  // The next byte; call only while waiting().
  uint8_t read();
  // Keys pushed by the host that the program has not read yet.
  bool pending() const { return waiting() || !host_queue_.empty(); }
  int buffered() const { return (tail_ - head_ + kSlots) % kSlots; }

 private:
  static constexpr int kSlots = kBufferKeys + 1;
  struct Key {
    uint8_t character;
    uint8_t scan_code;
  };
  std::deque<Key> host_queue_;
  std::array<Key, kSlots> buffer_{};
  int head_ = 0;
  int tail_ = 0;
  bool second_byte_pending_ = false;
  uint8_t second_byte_ = 0;
};

}  // namespace torvak
