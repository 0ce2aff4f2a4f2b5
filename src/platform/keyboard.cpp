// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyboard.h"

namespace torvak {

void Keyboard::fill() {
  while (!host_queue_.empty() && buffered() < kBufferKeys) {
    buffer_[static_cast<size_t>(tail_)] = host_queue_.front();
    host_queue_.pop_front();
    tail_ = (tail_ + 1) % kSlots;
  }
}

uint8_t Keyboard::read() {
  if (second_byte_pending_) {
    second_byte_pending_ = false;
    return second_byte_;
  }
  const Key key = buffer_[static_cast<size_t>(head_)];
  head_ = (head_ + 1) % kSlots;
  if (key.character == 0) {
    second_byte_pending_ = true;
    second_byte_ = key.scan_code;
  }
  return key.character;
}

}  // namespace torvak
